#!/usr/bin/env bash
# Draws the demo company logo public/Varne-Tekstil-A.s-Logolu.jpeg (a plain
# typographic mark in the brand colours) with Debian's ImageMagick and the
# DejaVu fonts. The JPEG is kept in the repository; run this only to change it
# (apt-get install imagemagick fonts-dejavu-core).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
FONTS=/usr/share/fonts/truetype/dejavu
CONVERT=/usr/bin/convert-im6.q16
[ -x "$CONVERT" ] || CONVERT=/usr/bin/convert
mkdir -p "$ROOT/public"
"$CONVERT" -size 840x300 xc:white \
  -fill 'rgb(149,113,22)' -draw 'rectangle 40,52 58,248' \
  -font "$FONTS/DejaVuSans-Bold.ttf" -pointsize 128 -annotate +84+176 'VARNE' \
  -fill 'rgb(201,162,39)' -draw 'rectangle 86,200 800,206' \
  -fill 'rgb(90,70,20)' -font "$FONTS/DejaVuSans.ttf" -pointsize 40 -annotate +88+250 'TEKSTİL A.Ş.' \
  -strip -interlace none -sampling-factor 4:2:0 -quality 88 \
  "$ROOT/public/Varne-Tekstil-A.s-Logolu.jpeg"
echo "wrote public/Varne-Tekstil-A.s-Logolu.jpeg"
