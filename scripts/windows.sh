#!/usr/bin/env bash
# The Windows program, cross-built here with mingw-w64 against Qt for
# Windows (scripts/windows-qt.sh builds that once, ~31 minutes, and keeps
# it in a cache outside the clone):
#
#   build-windows/                        Release build, the program and its tests
#   build-windows/MERVANDES/              the runnable folder: the program, Qt's
#                                         DLLs and plugins, the mingw runtime
#   build-windows/mervandes-<v>-setup.exe the installer (NSIS)
#   build-windows/mervandes-<v>-windows.zip  the portable archive of that folder
#
# Extra arguments go to cmake's configure step. Prints the sizes at the end.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${MERVANDES_WINDOWS_BUILD:-$here/build-windows}"

# What the Windows side needs from Debian besides what windows-qt.sh brings:
# NSIS for the installer, zip for the archive, and for the tests Wine (64
# bits), an X server of their own, xdotool to find a window, unzip, and xwd
# with netpbm for a picture of the start window; Qt's French texts, whose
# translation file is the same on every system.
need=(nsis zip unzip wine64 xvfb xdotool x11-apps netpbm mingw-w64-tools binutils-mingw-w64-x86-64 qt6-translations-l10n)
bash "$here/scripts/install-missing.sh" "${need[@]}"

# Debian's wine64 alone puts its loader in /usr/lib/wine; the wine package
# adds the "wine" command.
wine="$(command -v wine || echo /usr/lib/wine/wine64)"

qt="$(bash "$here/scripts/windows-qt.sh" | tail -1)"
[ -f "$qt/.complete" ] || { echo "Qt pour Windows introuvable : $qt" >&2; exit 1; }

# The program and its tests. The tests run under Wine through CTest
# (scripts/windows-test.sh); their DLLs are found through WINEPATH.
runtime_dirs=("$qt/bin" "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")"
              /usr/x86_64-w64-mingw32/lib)
source "$here/scripts/compiler-cache.sh"
cmake -S "$here" -B "$build" -G Ninja "${cache_args[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DMERVANDES_TESTS=ON \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$wine" \
  "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"

# The runnable folder: what mervandes.exe loads, found by following the
# imports of every file in it, and the plugins Qt loads by name: the
# windows platform and the windowsvista style. Wine's own DLLs stand for
# those of Windows.
dist="$build/MERVANDES"
rm -rf "$dist"
mkdir -p "$dist/platforms" "$dist/styles" "$dist/translations"
cp "$build/app/mervandes.exe" "$dist/"
cp /usr/share/qt6/translations/qtbase_fr.qm "$dist/translations/"
cp "$qt/plugins/platforms/qwindows.dll" "$dist/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$dist/styles/"
wine_dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'; }
queue=("$dist"/*.exe "$dist"/platforms/*.dll "$dist"/styles/*.dll)
while ((${#queue[@]})); do
  file="${queue[0]}"
  queue=("${queue[@]:1}")
  for dll in $(imports "$file"); do
    if [ -e "$dist/$dll" ]; then continue; fi
    found=""
    for dir in "${runtime_dirs[@]}"; do
      if [ -e "$dir/$dll" ]; then found="$dir/$dll"; break; fi
    done
    if [ -n "$found" ]; then
      cp "$found" "$dist/"
      queue+=("$dist/$dll")
    elif [ ! -e "$wine_dlls/${dll,,}" ] && [[ "${dll,,}" != api-ms-win-* ]]; then
      echo "DLL introuvable, demandée par $(basename "$file") : $dll" >&2
      exit 1
    fi
  done
done
x86_64-w64-mingw32-strip --strip-unneeded "$dist"/*.exe "$dist"/*.dll "$dist"/*/*.dll

# The installer: the folder's files, listed for the install and the
# uninstall sections alike.
nsis="$build/nsis"
rm -rf "$nsis"
mkdir -p "$nsis"
{
  for sub in "" platforms styles translations; do
    out=""
    [ -z "$sub" ] || out="\\$sub"
    printf 'SetOutPath "$INSTDIR%s"\n' "$out"
    for f in "$dist/${sub:+$sub/}"*; do
      if [ -f "$f" ]; then printf 'File "%s"\n' "$f"; fi
    done
  done
  printf 'SetOutPath "$INSTDIR"\n'
} > "$nsis/files.nsh"
(
  cd "$dist"
  for f in * */*; do
    if [ -f "$f" ]; then echo "Delete \"\$INSTDIR\\${f//\//\\}\""; fi
  done
  echo 'RMDir "$INSTDIR\platforms"'
  echo 'RMDir "$INSTDIR\styles"'
  echo 'RMDir "$INSTDIR\translations"'
) > "$nsis/unfiles.nsh"
size_kb="$(du -sk "$dist" | cut -f1)"
setup="$build/mervandes-$version-setup.exe"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSOURCE="$dist" -DFILES="$nsis/files.nsh" \
  -DUNFILES="$nsis/unfiles.nsh" -DOUTFILE="$setup" -DICON="$here/packaging/icons/mervandes.ico" \
  -DSIZEKB="$size_kb" "$here/packaging/windows/mervandes.nsi" >/dev/null

# The portable archive: the same folder, which keeps its year folders beside
# the program wherever it is unpacked (when that folder can be written).
zipfile="$build/mervandes-$version-windows.zip"
rm -f "$zipfile"
(cd "$build" && zip -qr -9 -X "$zipfile" MERVANDES)

human() { numfmt --to=iec --suffix=o --format='%.1f' "$1"; }
echo "Dossier MERVANDES : $(human $((size_kb * 1024))) ($(ls -1 "$dist" "$dist"/*/ | grep -c '\.\(dll\|exe\)$') fichiers)"
echo "Installateur $(basename "$setup") : $(human "$(stat -c %s "$setup")")"
echo "Archive portable $(basename "$zipfile") : $(human "$(stat -c %s "$zipfile")")"
