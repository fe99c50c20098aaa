#!/usr/bin/env bash
# Valgrind stage: memcheck over load / recognise / free cycles in both engine
# types with a user dictionary (the soak command of the main build, in a
# short run): any memory error or any leaked or still-held block fails.
set -euo pipefail
root="${NOKARI_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
build="${NOKARI_BUILD_DIR:-$root/build}"
if ! command -v valgrind >/dev/null 2>&1; then
  echo "valgrind: skipped (valgrind is not installed)"
  exit 0
fi
cmake --build "$build" --target nokari_soak
valgrind --tool=memcheck --error-exitcode=1 --leak-check=full --show-leak-kinds=all \
  --errors-for-leak-kinds=all --track-fds=no --num-callers=30 \
  "$build/tools/soak/nokari_soak" --cycles 10 --recognitions 200 --mode both --user 5 --max-growth-kb -1
