#!/usr/bin/env bash
# Renders the icon's PNG sizes from mervandes.svg (needs rsvg-convert, from
# Debian's librsvg2-bin). The PNGs are kept in the repository, so that
# building the program or its package needs no drawing tool; run this again
# after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" mervandes.svg -o "mervandes-$size.png"
done
# The Windows icon: the same sizes in one .ico file.
python3 ico.py mervandes.ico mervandes-{16,32,48,64,128,256}.png
