#!/usr/bin/env bash
# The page benchmark (docs/pages.md): pages of the corpus's test part set in
# the held-out faces (VL Gothic, Hanazono Mincho), horizontal and vertical,
# clean and degraded as scans, and typeset PDF pages of the documentation
# packages; read by nokari (with the validation dictionaries, trained
# without those two faces) and by Tesseract in the same run, scored the
# same way.
#
#   bash scripts/page-bench.sh [--quick] [--nokari BIN] [--data DICTS] [--jobs N] [--work DIR]
#                              [--before WORK] [--tune] [--direction auto]
#
#   --quick     one page per face, size and orientation, two per PDF (a minute)
#   --tune      the same kinds of pages drawn from the corpus's tuning part, and
#               no PDF pages (their text is test text): for choosing a rule's
#               bounds, never the test part (default work: BUILD/work-tune)
#   --nokari    the nokari command to measure (default: built here, Release)
#   --data      its dictionaries (default: the validation set, trained here once
#               and kept in $NOKARI_PAGEBENCH_BUILD_DIR/validation-dictionaries)
#   --jobs      pages read at a time (default 6); each reader runs on one thread
#   --work      pages, results.json, report.md and cer.png (default: BUILD/work)
#   --before    the work folder of an earlier run: also print its nokari beside
#               this run's, page for page (bench/pagebench/compare.py)
#   --direction auto: nokari is not told whether a page is horizontal or
#               vertical (--direction auto); Tesseract still is
#
# Environment: NOKARI_PAGEBENCH_BUILD_DIR (default build-pagebench),
# NOKARI_TRAIN_WORKERS (default 4), NOKARI_PYTHON (default /usr/bin/python3).
# Packages: .ci/packages.d/pagebench.txt and corpus.txt.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${NOKARI_PAGEBENCH_BUILD_DIR:-$root/build-pagebench}"
python="${NOKARI_PYTHON:-/usr/bin/python3}"
workers="${NOKARI_TRAIN_WORKERS:-4}"
nokari="" data="" jobs=6 work="" quick=() before="" part=test direction=given
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=(--quick) ;;
    --nokari) nokari="$(realpath "$2")"; shift ;;
    --data) data="$(realpath "$2")"; shift ;;
    --jobs) jobs="$2"; shift ;;
    --work) work="$2"; shift ;;
    --before) before="$(realpath "$2")"; shift ;;
    --tune) part=tune ;;
    --direction) direction="$2"; shift ;;
    -h|--help) sed -n '2,28p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "page-bench: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done
work="${work:-$build/$([ "$part" = tune ] && echo work-tune || echo work)}"
mkdir -p "$work"

# What the run needs, named by its Debian package.
missing=()
for tool in tesseract:tesseract-ocr pdftoppm:poppler-utils pdftotext:poppler-utils pdfimages:poppler-utils; do
  command -v "${tool%%:*}" >/dev/null 2>&1 || missing+=("${tool#*:}")
done
if command -v tesseract >/dev/null 2>&1; then
  langs="$(tesseract --list-langs 2>/dev/null)"
  grep -qx jpn <<<"$langs" || missing+=(tesseract-ocr-jpn)
  grep -qx jpn_vert <<<"$langs" || missing+=(tesseract-ocr-jpn-vert)
  grep -qx osd <<<"$langs" || missing+=(tesseract-ocr-osd)
fi
for module in PIL:python3-pil numpy:python3-numpy scipy:python3-scipy Levenshtein:python3-levenshtein \
              matplotlib:python3-matplotlib fontTools:python3-fonttools; do
  "$python" -c "import ${module%%:*}" >/dev/null 2>&1 || missing+=("${module#*:}")
done
"$python" -c 'from PIL import features; raise SystemExit(not features.check("raqm"))' >/dev/null 2>&1 ||
  missing+=(libraqm0)
if [ ${#missing[@]} -gt 0 ]; then
  echo "page-bench: missing packages: $(printf '%s\n' "${missing[@]}" | sort -u | tr '\n' ' ')" >&2
  echo "(all of them: .ci/packages.d/pagebench.txt and corpus.txt)" >&2
  exit 3
fi

targets=()
[ -n "$nokari" ] || targets+=(nokari_cli)
[ -n "$data" ] || targets+=(nokari-train)
if [ ${#targets[@]} -gt 0 ]; then
  generator=()
  if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DNOKARI_BUILD_TESTS=OFF \
      -DNOKARI_BUILD_BENCH=OFF >/dev/null
  fi
  cmake --build "$build" -j "$workers" --target "${targets[@]}"
fi
nokari="${nokari:-$build/bin/nokari}"

echo "==> corpus ($part part)"
"$python" "$root/bench/corpus/build_corpus.py" --out "$work/corpus"

if [ -z "$data" ]; then
  # The trainer's validation protocol: every allowed face but the two held out.
  train="$build/tools/trainer/nokari-train"
  params=(--variants 10 --mincho-variants 40 --seed 20261222 --exclude-family "VL Gothic"
          --exclude-family "Hanazono Mincho")
  fonts=$(dpkg-query -W fonts-ipafont-gothic fonts-ipafont-mincho fonts-ipaexfont-gothic \
          fonts-ipaexfont-mincho fonts-noto-cjk fonts-mplus fonts-vlgothic fonts-horai-umefont fonts-hanazono 2>&1 || true)
  key=$( { sha256sum < "$train"; echo "${params[*]}"; echo "$fonts"; } | sha256sum | cut -c1-16)
  data="$build/validation-dictionaries/$key"
  if [ ! -f "$data/MANIFEST.json" ]; then
    echo "==> validation dictionaries (a few minutes, once): $data"
    rm -rf "$data.partial"
    mkdir -p "$data.partial"
    "$train" --out "$data.partial" --workers "$workers" "${params[@]}"
    mv "$data.partial" "$data"
  fi
  # The language model is learnt from text, not faces: the shipped one
  # serves beside any dictionaries.
  cp -f "$root/data/nokari-lm.bin" "$data/nokari-lm.bin"
fi

echo "==> pages, read by $nokari and by tesseract"
"$python" "$root/bench/pagebench/run.py" --nokari "$nokari" --data "$data" \
  --text "$work/corpus/$part.txt" --part "$part" --work "$work" --jobs "$jobs" --direction "$direction" \
  "${quick[@]}"
if [ -n "$before" ]; then
  echo "==> before ($before) and after ($work)"
  "$python" "$root/bench/pagebench/compare.py" "$before" "$work"
fi
