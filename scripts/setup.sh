#!/usr/bin/env bash
# Installs what is missing for a profile, then configures and builds into the
# folder given (default: build). Extra arguments go to cmake's configure step.
#
#   setup.sh run  [BUILD] [cmake args]   the program alone: what building and
#                                        running it needs, no tests
#   setup.sh test [BUILD] [cmake args]   everything: the tests, sanitizers,
#                                        fuzzing, benchmarks and the package
#   setup.sh package [BUILD]             the program for its Debian package:
#                                        Release, Debian's hardening flags,
#                                        installed under /usr, no tests
#
# Without a profile, "test". MERVANDES_TARGET, when set, names the one target
# to build instead of all (for example mervandes_tests: the tests and what
# they run, without the pictures and documents).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
profile=test
case "${1:-}" in
  run | test | package) profile="$1"; shift ;;
esac
build="${1:-$here/build}"
shift || true

# Building the program: the compiler, CMake and Ninja, Qt 6 (which brings
# moc and the OpenGL headers its CMake files ask for) and libcups (to notice
# a print job the queue refuses). Running it: Liberation Mono, the font of
# the printed ranking, found through fontconfig, and Qt's own texts in
# French (its dialogs' buttons).
packages=(cmake ninja-build g++ qt6-base-dev libcups2-dev fonts-liberation2 fontconfig qt6-translations-l10n)
# Making the Debian package (dpkg-buildflags, dpkg-shlibdeps and file for
# CPack) and checking it.
package_tools=(dpkg-dev file lintian desktop-file-utils appstream)
case "$profile" in
  test)
    # Printed pages read back, the palmarès web page checked by tidy and
    # shown by a headless Chromium, a private print scheduler, clang with its
    # sanitizer and fuzzer runtime, benchmarks and /usr/bin/time. Dead keys
    # typed for real: an X server of the tests' own, keyboard layouts set
    # with setxkbmap, key presses sent with xdotool, and the compose tables
    # Qt's compose input context reads. A spreadsheet of entries made and
    # exported to CSV by LibreOffice Calc without a window (about 80 MB to
    # fetch, 260 MB installed). ccache, so that a later run compiles only
    # what changed (scripts/compiler-cache.sh).
    packages+=(poppler-utils tidy chromium cups cups-client cups-bsd clang libclang-rt-14-dev
               libbenchmark-dev time xvfb x11-xkb-utils xkb-data xdotool libx11-data
               ccache libreoffice-calc-nogui "${package_tools[@]}") ;;
  package) packages+=("${package_tools[@]}") ;;
esac
bash "$here/scripts/install-missing.sh" "${packages[@]}"

source "$here/scripts/compiler-cache.sh"
jobs="$(nproc)"
target=()
[ -z "${MERVANDES_TARGET:-}" ] || target=(--target "$MERVANDES_TARGET")
case "$profile" in
  run)
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DMERVANDES_TESTS=OFF "${cache_args[@]}" "$@" >/dev/null
    cmake --build "$build" --target mervandes -j "$jobs" ;;
  test)
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DMERVANDES_TESTS=ON "${cache_args[@]}" "$@" >/dev/null
    cmake --build "$build" -j "$jobs" "${target[@]}" ;;
  package)
    # The flags Debian builds its own packages with, hardening included,
    # less the debug information: the package's files are stripped.
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP=-g
    cd "$here"
    cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
    ldflags="$(dpkg-buildflags --get LDFLAGS)"
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX=/usr -DMERVANDES_TESTS=OFF \
      -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" "${cache_args[@]}" "$@" >/dev/null
    cmake --build "$build" -j "$jobs" ;;
esac
