#!/usr/bin/env bash
# Sanitizer stage: the whole CTest suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer in a build folder of its own.
#
# Compiler: g++ by default (its shared ASan runtime serves the shared module
# as well); NOKARI_SANITIZE_CXX / NOKARI_SANITIZE_CC choose another. Folder:
# NOKARI_SANITIZE_BUILD_DIR, else "<main build folder>-sanitize".
set -euo pipefail
root="${NOKARI_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
build="${NOKARI_SANITIZE_BUILD_DIR:-${NOKARI_BUILD_DIR:-$root/build}-sanitize}"
cxx="${NOKARI_SANITIZE_CXX:-g++}"
cc="${NOKARI_SANITIZE_CC:-gcc}"
jobs="$(nproc 2>/dev/null || echo 2)"

probe="$(mktemp -d)"
trap 'rm -rf "$probe"' EXIT
echo 'int main() { return 0; }' > "$probe/p.cpp"
if ! command -v "$cxx" >/dev/null 2>&1 ||
   ! "$cxx" -fsanitize=address,undefined "$probe/p.cpp" -o "$probe/p" >/dev/null 2>&1; then
  echo "sanitize: skipped ($cxx cannot build with -fsanitize=address,undefined)"
  exit 0
fi

generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  # -O1 with line tables: about 40 % less compile time than -O2 -g, and
  # sanitizer reports still name file and line; assertions stay on.
  CC="$cc" CXX="$cxx" cmake -S "$root" -B "$build" "${generator[@]}" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" -DNOKARI_SANITIZE=ON -DNOKARI_BUILD_BENCH=OFF
fi
cmake --build "$build" -j "$jobs"

# Leaks count as failures; any UB report stops the test that caused it.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:strict_init_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
