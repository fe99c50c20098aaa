#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them on one core: end to end
# (types 3 and 9, normal/wide/tall, 24-96 px, with and without 1024 user
# entries, every kernel variant at 48 px), every stage with every variant,
# load time, then the resident-memory probe for both engine types.
#
#   bash scripts/bench.sh [Google Benchmark flags, e.g. --benchmark_filter=e2e/type:3]
#
# Environment: NOKARI_BENCH_BUILD_DIR (default build-bench), NOKARI_BENCH_CPU
# (the core to pin to, default 2), NOKARI_BENCH_OUT (JSON results, default
# $NOKARI_BENCH_BUILD_DIR/bench.json). Each benchmark runs three times; the
# tables printed at the end (bench/bench_table.py) take the middle run.
# Needs Google Benchmark, FreeType and the IPA Gothic and Mincho fonts
# (fonts-ipafont-gothic, fonts-ipafont-mincho).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${NOKARI_BENCH_BUILD_DIR:-$root/build-bench}"
cpu="${NOKARI_BENCH_CPU:-2}"
out="${NOKARI_BENCH_OUT:-$build/bench.json}"
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DNOKARI_BUILD_TESTS=OFF
fi
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target nokari_bench nokari_bench_memory

pin=()
if command -v taskset >/dev/null 2>&1; then pin=(taskset -c "$cpu"); fi

"${pin[@]}" "$build/bench/nokari_bench" --benchmark_min_time=0.3 --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=false --benchmark_display_aggregates_only=true \
  --benchmark_out="$out" --benchmark_out_format=json "$@"
echo "==> resident memory and heap use (a process of its own per engine type)"
for type in 3 9; do
  "${pin[@]}" "$build/bench/nokari_bench_memory" "$type"
done
echo "results: $out"
if command -v python3 >/dev/null 2>&1; then python3 "$root/bench/bench_table.py" "$out"; fi
