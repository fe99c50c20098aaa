#!/usr/bin/env bash
# The main job from a fresh clone: make sure the build dependencies are
# there, configure and build the nokari command, and read an example page.
#
#   bash scripts/run-example.sh [IMAGE [nokari read options...]]
#
# Without arguments it reads examples/horizontal-page.png. Packages listed in
# .ci/packages.d/core.txt and cli.txt that are missing are installed with
# apt-get when the script runs as root on Debian; otherwise it names them and
# stops. The build directory is $NOKARI_BUILD_DIR, else build/ (the one
# scripts/test.sh uses).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${NOKARI_BUILD_DIR:-$root/build}"

packages=$(cat "$root/.ci/packages.d/core.txt" "$root/.ci/packages.d/cli.txt" | sed 's/#.*//' | tr -s ' \n' '\n' | sort -u)
missing=()
if command -v dpkg-query >/dev/null 2>&1; then
  for p in $packages; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$p")
  done
fi
if [ "${#missing[@]}" -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
    echo "run-example: installing ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update >&2
    apt-get install -y --no-install-recommends "${missing[@]}" >&2
  else
    echo "run-example: missing packages: ${missing[*]}" >&2
    echo "run-example: install them (apt-get install ${missing[*]}) and run again" >&2
    exit 1
  fi
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  generator=()
  if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
fi
cmake --build "$build" --target nokari_cli -j "$(nproc 2>/dev/null || echo 2)" >&2

if [ "$#" -eq 0 ]; then
  set -- "$root/examples/horizontal-page.png"
fi
echo "\$ nokari read $*" >&2
exec "$build/bin/nokari" read "$@"
