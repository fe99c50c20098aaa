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

# A C host built against the installed tree through pkg-config, run on the
# installed dictionaries (put back first).
cp "$root/data/jpprint.dat" "$prefix/share/nokari/jpprint.dat"
if ! command -v pkg-config >/dev/null 2>&1 || ! command -v cc >/dev/null 2>&1; then
  echo "install: pkg-config or cc missing; the C host check is skipped"
  exit 0
fi
export PKG_CONFIG_PATH="$(dirname "$(find "$prefix" -name nokari.pc | head -n 1)")"
cat > "$prefix/host.c" <<'HOST'
#include <nokari.h>
#include <stdio.h>
#include <string.h>

/* Recognises a drawn 16 x 16 cross in a 24 x 24 page. */
int main(void) {
    unsigned char page[24][3];
    const unsigned char* rows[24];
    memset(page, 0, sizeof page);
    for (int i = 4; i < 20; ++i) {
        page[12][i / 8] |= (unsigned char)(0x80u >> (i % 8));
        page[i][1] |= 0x08;
    }
    for (int y = 0; y < 24; ++y) rows[y] = page[y];
    LibraryDescriptor descriptor = {0, NOKARI_ENGINE_SECOND};
    int status = LoadJapaneseLibrary(&descriptor);
    if (status != NOKARI_OK) { printf("load %d\n", status); return 1; }
    CharImageRequest request;
    memset(&request, 0, sizeof request);
    request.engineType = NOKARI_ENGINE_SECOND;
    request.rows = rows;
    request.left = 0;  request.right = 24;
    request.top = 0;   request.bottom = 24;
    request.extentA = 24;  request.extentB = 24;
    RecogResult result;
    status = RecogJapaneseChar(&request, &result);
    FreeJapaneseLibrary(&descriptor);
    if (status != NOKARI_OK || result.codes[0] == NOKARI_END_CODE) { printf("recognise %d\n", status); return 1; }
    printf("U+%04X\n", result.codes[0]);
    return 0;
}
HOST
# shellcheck disable=SC2046
cc -std=c11 -Wall -Werror -o "$prefix/host" "$prefix/host.c" $(pkg-config --cflags --libs nokari) \
  -Wl,-rpath,"$(pkg-config --variable=libdir nokari)"
if ! answer="$(cd / && env -u NOKARI_DATA_DIR -u LD_LIBRARY_PATH "$prefix/host")"; then
  echo "install: the C host failed: $answer"
  exit 1
fi
echo "install: a C host built with pkg-config against the installed tree recognises a character ($answer)"
