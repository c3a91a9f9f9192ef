#!/usr/bin/env bash
# Makes the README's pictures of the palmarès: docs/palmares-web.png (the
# web page in a headless Chromium) and docs/palmares-pdf.png (the first
# category's page of the PDF, by pdftoppm), from a small sample year written
# beside a copy of the program. Usage: palmares-pictures.sh PROGRAM DOCS
set -euo pipefail
program="$1"
docs="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$program" "$work/mervandes"

python3 - "$work/2026" <<'PY'
import os, random, struct, sys
folder = sys.argv[1]
os.makedirs(folder)
def record(card, name, place, pigeon, region, points):
    text = lambda s, n: s.encode("cp1252")[:n].ljust(n, b" ")
    return (text(card, 10) + text(name, 28) + text(place, 20) + struct.pack("<h", region)
            + text(pigeon, 12) + struct.pack("<d", points))
owners = [("Lefèvre Émile", "Liège"), ("Müller Hélène", "Verviers"), ("Dupont José", "Namur"),
          ("Gérard André", "Huy"), ("Noël Zoé", "Ciney"), ("Lambert Léon", "Dinant"),
          ("Piérard Gaëtan", "Arlon"), ("Crèvecœur Agnès", "Écaussinnes"),
          ("Van den Broucke Benoît", "Sint-Pieters-Leeuw")]
rng = random.Random(2026)
for index in (0, 6, 12, 18):
    rows = []
    for i in range(12):
        name, place = rng.choice(owners)
        points = rng.choice([0, 0] + [x / 2 for x in range(100, 300)])
        rows.append(record(str(100 * index + i + 1), name, place,
                           "BE-%07d" % rng.randrange(10**7), rng.randrange(1, 12), points))
    with open(os.path.join(folder, "fpigeons%d" % index), "wb") as f:
        f.write(b"".join(rows))
PY

env -u DISPLAY -u WAYLAND_DISPLAY "$work/mervandes" --palmares 2026 >/dev/null 2>&1 || true
html="$work/2026/palmares/palmares-2026.html"
pdf="$work/2026/palmares/palmares-2026.pdf"
chromium --headless --no-sandbox --disable-gpu --no-first-run --hide-scrollbars \
  --user-data-dir="$work/profile" --window-size=900,1100 \
  --screenshot="$docs/palmares-web.png" "file://$html" >/dev/null 2>&1
pdftoppm -png -r 70 -f 2 -l 2 -singlefile "$pdf" "$docs/palmares-pdf"
