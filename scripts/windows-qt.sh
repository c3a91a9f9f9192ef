#!/usr/bin/env bash
# Qt 6 for 64-bit Windows, cross-built once from Debian's own source of
# qtbase with mingw-w64, and kept in a cache outside the clone:
#
#   ${MERVANDES_CACHE:-~/.cache/mervandes}/qt-<version>-mingw-<key>/
#
# <key> is made of the Qt version, the configure options, the patch and the
# toolchain file, so a change to any of them builds a new Qt; a complete one
# is reused as it is (later runs, CI on the same machine). A prefix counts
# only once it holds the mark .complete, written after the install: a build
# that did not finish is started again. Prints the prefix on its last line.
#
# Takes about 31 minutes on two cores, once.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
qt_version=6.4.2
cache="${MERVANDES_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/mervandes}"
patch="$here/packaging/windows/qt-$qt_version-directwrite-needs-direct2d.patch"
toolchain="$here/cmake/mingw-w64-x86_64.cmake"

# Core, Gui, Widgets, PrintSupport and Test, the windows and minimal platform
# plugins and the windowsvista style; nothing the program does not use.
# Debian's source has no wintab, hence no tablet events; fonts come from
# Windows itself (GDI), hence no freetype or fontconfig.
options=(
  -DBUILD_SHARED_LIBS=ON -DCMAKE_BUILD_TYPE=Release
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF
  -DFEATURE_pkg_config=OFF -DFEATURE_dbus=OFF -DFEATURE_sql=OFF
  -DFEATURE_network=OFF -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF
  -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF
  -DFEATURE_direct2d=OFF -DFEATURE_tabletevent=OFF
  -DFEATURE_freetype=OFF -DFEATURE_fontconfig=OFF -DFEATURE_jpeg=OFF
  -DFEATURE_zstd=OFF -DFEATURE_icu=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_doubleconversion=OFF
)
key="$( { echo "$qt_version"; printf '%s\n' "${options[@]}"; cat "$patch" "$toolchain"; } \
        | sha256sum | cut -c1-12)"
prefix="$cache/qt-$qt_version-mingw-$key"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

# What the build needs from Debian: the cross compilers, the host Qt tools of
# the same version (moc, rcc, uic run on Linux) and dpkg-source.
need=(g++-mingw-w64-x86-64-posix mingw-w64-tools qt6-base-dev qt6-base-dev-tools
      dpkg-dev cmake ninja-build xz-utils)
bash "$here/scripts/install-missing.sh" "${need[@]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

mkdir -p "$cache"
exec 9>"$cache/qt-$qt_version-mingw-$key.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi
work="$cache/qt-$qt_version-mingw-$key.work"
rm -rf "$work" "$prefix"
mkdir -p "$work"

# Qt's source from Debian's archive, through a deb-src line of our own for
# the same archive (removed again at once).
echo "Qt $qt_version pour Windows : source de Debian…" >&2
srclist=/etc/apt/sources.list.d/mervandes-qt6-base-src.sources
"${sudo_cmd[@]}" tee "$srclist" >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
trap '"${sudo_cmd[@]}" rm -f "$srclist"' EXIT
"${sudo_cmd[@]}" apt-get update -qq -o Dir::Etc::sourcelist="$srclist" \
  -o Dir::Etc::sourceparts=- -o APT::Get::List-Cleanup=0
(cd "$work" && apt-get source -qq "qt6-base=$qt_version+dfsg-10" >/dev/null 2>&1 \
   || apt-get source -qq qt6-base >/dev/null)
"${sudo_cmd[@]}" rm -f "$srclist"
trap - EXIT
src="$(find "$work" -maxdepth 1 -type d -name "qt6-base-$qt_version*" | head -1)"
patch -d "$src" -p1 --quiet < "$patch"

echo "Qt $qt_version pour Windows : configuration et compilation (environ 30 minutes)…" >&2
cmake -S "$src" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  "${options[@]}" > "$work/configure.log" 2>&1 \
  || { tail -40 "$work/configure.log" >&2; exit 1; }
cmake --build "$work/build" -j "$(nproc)" > "$work/build.log" 2>&1 \
  || { tail -40 "$work/build.log" >&2; exit 1; }
cmake --install "$work/build" > "$work/install.log" 2>&1 \
  || { tail -40 "$work/install.log" >&2; exit 1; }
touch "$prefix/.complete"
rm -rf "$work"
echo "$prefix"
