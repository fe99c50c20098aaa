#!/usr/bin/env bash
# Rebuilds the shipped dictionaries in data/ bit for bit, and the accuracy
# report docs/accuracy.md (with docs/accuracy.png).
#
#   bash scripts/rebuild-dictionaries.sh            # validation run, report, shipped set
#   NOKARI_TRAIN_WORKERS=2 bash scripts/rebuild-dictionaries.sh
#
# 1. trains a validation dictionary without the VL Gothic and Hanazono Mincho
#    families and evaluates it on exactly those fonts (nokari-eval, public
#    interface, types 3 and 9);
# 2. trains the shipped dictionary on all allowed fonts into data/, with the
#    validation summary in data/MANIFEST.json.
# The result depends only on the installed fonts (their package versions are
# in the manifest), the parameters below and the seed; the number of workers
# changes nothing but the time.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${NOKARI_BUILD_DIR:-$root/build-dictionaries}"
workers="${NOKARI_TRAIN_WORKERS:-4}"
params=(--variants 10 --mincho-variants 40 --seed 20261222)
validation_families=(--exclude-family "VL Gothic" --exclude-family "Hanazono Mincho")
eval_families=(--family "VL Gothic" --family "Hanazono Mincho")

generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNOKARI_BUILD_TESTS=OFF
fi
cmake --build "$build" -j "$workers" --target nokari-train nokari-eval
bin="$build/tools/trainer"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "==> validation dictionary (held-out families)"
"$bin/nokari-train" --out "$work/validation" --workers "$workers" "${params[@]}" "${validation_families[@]}"
echo "==> evaluation on the held-out families"
"$bin/nokari-eval" --data "$work/validation" --workers "$workers" "${eval_families[@]}" \
  --report "$work/results.md" --chart "$root/docs/accuracy.png" --json "$work/validation.json"

# Splice the generated figures into the report between its markers.
report="$root/docs/accuracy.md"
if [ -f "$report" ] && grep -q '<!-- results -->' "$report"; then
  awk -v results="$work/results.md" '
    /<!-- results -->/ { print; while ((getline line < results) > 0) print line; skip = 1; next }
    /<!-- end results -->/ { skip = 0 }
    !skip { print }' "$report" > "$work/accuracy.md"
  cp "$work/accuracy.md" "$report"
else
  cp "$work/results.md" "$root/docs/accuracy-results.md"
fi

echo "==> shipped dictionary (all allowed fonts)"
"$bin/nokari-train" --out "$root/data" --workers "$workers" "${params[@]}" --validation "$work/validation.json"
echo "==> done: data/ and docs/accuracy.md"
grep -A6 '"files"' "$root/data/MANIFEST.json"
