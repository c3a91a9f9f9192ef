#!/usr/bin/env bash
# Makes the README's screenshots (docs/start.png, docs/entry.png) offscreen,
# and the pictures of the palmarès (docs/palmares-web.png, docs/palmares-pdf.png).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/setup.sh" test "$here/build"
"$here/build/tests/mervandes_screenshots" "$here/docs"
bash "$here/scripts/palmares-pictures.sh" "$here/build/app/mervandes" "$here/docs"
echo "docs/start.png docs/entry.png docs/palmares-web.png docs/palmares-pdf.png"
