#!/usr/bin/env bash
# Sets up what is missing, builds the game optimised and starts it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DQUINTAVEO_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build" --parallel "$(nproc)"
exec "$root/build/VoQuintaveo" "$@"
