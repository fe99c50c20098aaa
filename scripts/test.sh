#!/usr/bin/env bash
# Builds Nokari and runs the whole test suite: the main build's CTest suite,
# then every extra stage in scripts/test.d (Windows DLL under Wine, sanitizer
# build, fuzz smoke runs, valgrind, Python package), each of which skips itself
# with a message when its tools are missing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${NOKARI_BUILD_DIR:-$root/build}"
jobs="$(nproc 2>/dev/null || echo 2)"
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j "$jobs"

passed=0
failed=0
failed_names=()
run_stage() {
  local name="$1"; shift
  echo "==> stage: $name"
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    failed_names+=("$name")
  fi
}

run_stage ctest ctest --test-dir "$build" --output-on-failure -j "$jobs"
for stage in "$root"/scripts/test.d/*.sh; do
  [ -e "$stage" ] || continue
  run_stage "$(basename "$stage" .sh)" env NOKARI_ROOT="$root" NOKARI_BUILD_DIR="$build" bash "$stage"
done

if [ "$failed" -ne 0 ]; then echo "failed stages: ${failed_names[*]}"; fi
echo "stages: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
