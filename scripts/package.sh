#!/usr/bin/env bash
# Builds the Debian package of the program into build-deb/ (or the folder
# given) and prints its path: a Release build with Debian's hardening flags,
# installed under /usr, stripped, its dependencies found by dpkg-shlibdeps.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-deb}"
bash "$here/scripts/setup.sh" package "$build" >&2
cd "$build"
rm -f mervandes_*.deb
cpack -G DEB >&2
ls "$build"/mervandes_*.deb
