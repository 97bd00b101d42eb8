#!/usr/bin/env bash
# Sets up what is missing and builds the Debian package with Debian's own
# tools (dpkg-buildpackage, dh) from a copy of the source tree with
# packaging/debian/ as its debian/, so the tree itself is never written to.
# Leaves the .deb in OUTDIR.
# Usage: scripts/build-deb.sh [OUTDIR]      (default: build-deb/ at the root)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$(realpath -m "${1:-$root/build-deb}")
"$root/scripts/deps.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/quintaveo-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
src=$work/velzor-quintaveo
mkdir "$src"

# The files git knows of, as they stand in the working tree, with new files
# not yet added; build folders and other ignored files stay behind.
git -C "$root" ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do [[ -e $root/$f ]] && printf '%s\0' "$f"; done |
  tar -C "$root" --null -T - -cf - | tar -C "$src" -xf -
cp -r "$src/packaging/debian" "$src/debian"

# The package takes its compiler flags from dpkg-buildflags alone, never from
# the caller's environment (a sanitizer test build, say).
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS MAKEFLAGS MFLAGS ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
(cd "$src" && dpkg-buildpackage -b -us -uc -j"$(nproc)")

mkdir -p "$out"
cp "$work"/*.deb "$out"/
ls "$out"/*.deb
