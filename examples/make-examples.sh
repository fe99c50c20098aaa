#!/usr/bin/env bash
# Draws the example pages from their true text (NAME.txt beside NAME.png)
# with the IPA fonts, using nokari-render from a build tree:
#   bash examples/make-examples.sh [BUILD_DIR]
# Run by hand when a text changes; the PNGs are committed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:-$here/../build}"
render="$build/bin/nokari-render"
[ -x "$render" ] || { echo "make-examples: $render not found; build the tree first" >&2; exit 1; }
gothic=/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf
mincho=/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf
for font in "$gothic" "$mincho"; do
  [ -f "$font" ] || { echo "make-examples: $font missing (apt-get install fonts-ipafont-gothic fonts-ipafont-mincho)" >&2; exit 1; }
done

# name, font, pixel size, extra options
"$render" "$gothic" "$here/horizontal-page.txt" "$here/horizontal-page.png" --size 40 --line-gap 20
"$render" "$mincho" "$here/horizontal-line.txt" "$here/horizontal-line.png" --size 36
"$render" "$mincho" "$here/vertical-page.txt" "$here/vertical-page.png" --size 40 --line-gap 24 --vertical
echo "make-examples: wrote horizontal-page.png horizontal-line.png vertical-page.png"
