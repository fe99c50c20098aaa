#!/usr/bin/env bash
# Install stage: installs the main build into a scratch prefix, then reads an
# example line with the installed nokari alone (no build tree, no
# NOKARI_DATA_DIR, no library path): the programs must find their libraries
# and the installed dictionaries by themselves.
set -euo pipefail
root="${NOKARI_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
build="${NOKARI_BUILD_DIR:-$root/build}"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
# The example goes along as a copy, so nothing of the source tree is reachable.
cp "$root/examples/horizontal-line.png" "$prefix/line.png"
got="$(cd / && env -u NOKARI_DATA_DIR -u LD_LIBRARY_PATH "$prefix/bin/nokari" read "$prefix/line.png")"
want="$(cat "$root/examples/horizontal-line.txt")"
if [ "$got" != "$want" ]; then
  echo "install: the installed nokari read '$got', expected '$want'"
  exit 1
fi
# The dictionaries it read were the installed ones: without the installed
# jpprint.dat it must fail and name the installed folder.
rm "$prefix/share/nokari/jpprint.dat"
status=0
message="$(cd / && env -u NOKARI_DATA_DIR -u LD_LIBRARY_PATH "$prefix/bin/nokari" read "$prefix/line.png" 2>&1)" || status=$?
if [ "$status" -ne 8 ] || [[ "$message" != *"$prefix/share/nokari/jpprint.dat"* ]]; then
  echo "install: expected exit 8 naming $prefix/share/nokari/jpprint.dat, got $status: $message"
  exit 1
fi
echo "install: the installed nokari reads the example line with the installed dictionaries"
