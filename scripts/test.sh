#!/usr/bin/env bash
# Sets up what is missing, builds everything with warnings as errors under
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-test"
"$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DQUINTAVEO_WERROR=ON -DQUINTAVEO_SANITIZE=ON -DQUINTAVEO_BUILD_BENCH=ON
cmake --build "$build" --parallel "$(nproc)"
cd "$build"
status=0
ctest --output-on-failure --parallel "$(nproc)" "$@" || status=$?
# ctest prints a failing test's output where that test ends, amid the others';
# a log cut to its tail would lose it. Each failure's last lines come again
# at the very end.
if ((status)) && [[ -f Testing/Temporary/LastTest.log ]]; then
  python3 - Testing/Temporary/LastTest.log <<'EOF'
import re, sys
log = open(sys.argv[1], errors="replace").read()
runs = re.finditer(r"^\d+/\d+ Test: (.+?)\n.*?^Output:\n-+\n(.*?)^<end of output>\n.*?^Test (Passed|Failed)\.", log, re.M | re.S)
for name, output, verdict in (m.groups() for m in runs):
    if verdict != "Passed":
        print(f"== {name}, the last of what it printed:")
        print("\n".join(output.rstrip().splitlines()[-30:]))
EOF
fi
exit "$status"
