#!/usr/bin/env bash
# Makes the README's screenshots (docs/start.png, docs/entry.png) offscreen.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/setup.sh" test "$here/build"
"$here/build/tests/mervandes_screenshots" "$here/docs"
echo "docs/start.png docs/entry.png"
