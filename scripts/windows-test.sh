#!/usr/bin/env bash
# The Windows program tested under Wine, on an X server of its own:
#
#   1. the unit, window and system tests cross-built for Windows, run by
#      CTest under Wine (Linux-only tests are not built there; two Windows
#      processes contend for one category in tst_lock and tst_holder; the
#      shared store fixture in tst_storefixture);
#   2. one category between a Windows copy (under Wine) and the Linux
#      program on one folder: each refuses what the other holds;
#   3. the installer, silent, in a fresh Wine prefix: the program started
#      from its Start-menu entry until its start window shows (a picture of
#      it goes to build-windows/windows-start.png), a category typed into
#      and stored with "Menu" (the same bytes as the Linux program stores,
#      tests/fixtures/store/fpigeons-fenetre), then uninstalled silently,
#      the year folders left in place;
#   4. the portable archive unpacked into a folder with spaces and accents:
#      the program shows its start window, stores a category the same way
#      and keeps its year folder beside it; its command line writes the
#      palmarès, and on a Wine console its French messages and a folder
#      named outside the ANSI code page read back right.
#
# The installer (3.) is tried while the tests (1.) run, 2. and 4. after them.
# Builds first with scripts/windows.sh (Qt for Windows from the cache). The
# Linux half of step 2 uses build/tests/lock_helper (built when missing).
# Extra arguments go to CTest (for example -R tst_lock).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${MERVANDES_WINDOWS_BUILD:-$here/build-windows}"
export MERVANDES_WINDOWS_BUILD="$build"

bash "$here/scripts/windows.sh" | sed 's/^/  /'
qt="$(bash "$here/scripts/windows-qt.sh" | tail -1)"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
wine="$(command -v wine || echo /usr/lib/wine/wine64)"
wineserver="$(command -v wineserver || echo /usr/lib/wine/wineserver)"
work="$build/wine"
mkdir -p "$work"
failures=0
pass() { echo "RÉUSSI : $*"; }
fail() { echo "ÉCHEC : $*"; failures=$((failures + 1)); }

# Quiet Wine, 64 bits only; no Mono or Gecko installer offered when a
# prefix is made (they would wait for a click).
export WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree=;mshtml="
# A Linux path as Wine's Windows programs see it (drive Z: is /).
winpath() { local p="Z:$1"; echo "${p//\//\\}"; }
# Qt's DLLs and the mingw runtime for the test programs.
runtime="$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")"
export WINEPATH="$(winpath "$qt/bin");$(winpath "$runtime");$(winpath /usr/x86_64-w64-mingw32/lib)"

# A fresh prefix: a copy of one that wineboot made once for this version of
# Wine and that nothing ever ran in, kept outside the clone beside Qt for
# Windows (wineboot takes 10 to 30 s, the copy under a second).
cache="${MERVANDES_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/mervandes}"
template="$cache/wine-prefix-$("$wine" --version | tr -c 'A-Za-z0-9.~+\n-' _)"
newprefix() {
  rm -rf "$1"
  if [ ! -f "$template/system.reg" ]; then
    mkdir -p "$cache"
    local made
    made="$(mktemp -d "$template.XXXXXX")"
    WINEPREFIX="$made/prefix" "$wine" wineboot -i >/dev/null 2>&1
    WINEPREFIX="$made/prefix" "$wineserver" -w
    # Another run may have put its own there meanwhile: either will do.
    mv -T "$made/prefix" "$template" 2>/dev/null || true
    rm -rf "$made"
  fi
  cp -a "$template" "$1"
}

# An X server of the tests' own.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
prefixes=()
holder=""
tests_pid=""
cleanup() {
  if [ -n "$tests_pid" ]; then kill "$tests_pid" 2>/dev/null || true; fi
  if [ -n "$holder" ]; then kill -9 "$holder" 2>/dev/null || true; fi
  for p in "${prefixes[@]}"; do WINEPREFIX="$p" "$wineserver" -k 2>/dev/null || true; done
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

# The prefix of the tests is kept between runs.
export WINEPREFIX="$work/prefix"
prefixes+=("$WINEPREFIX")
[ -f "$WINEPREFIX/system.reg" ] || newprefix "$WINEPREFIX"
# Wine's own background programs (services.exe, winedevice.exe, ...) start
# with the first Windows program of a prefix and keep its output open, which
# made the first test seem to last until the last one ended. Started here
# first, for a server that stays until it is stopped (wineserver -k), they
# keep nothing of the tests open.
"$wineserver" -p
"$wine" cmd /c exit >/dev/null 2>&1 || true

# 1. The tests, in the background: their longest, tst_hostile (about a
# minute and a half on two cores), keeps one core long after the others
# end, and the installer (3.), in a prefix and with a wineserver of its own,
# mostly waits for windows meanwhile. Their output is shown when they end.
echo "Tests sous Wine (build-windows/), l'installateur essayé pendant ce temps"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300 "$@" >"$work/tests.log" 2>&1 &
tests_pid=$!

# Waits until a window titled MERVANDES shows on the X server.
window_shows() {
  for _ in $(seq 300); do
    if xdotool search --onlyvisible --name '^MERVANDES$' >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}
year="$(date +%Y)"

# Opens a category from the start window (a click on a button), types the
# entries of tests/fixtures/store/window-entries.txt through the X server,
# chooses "Menu", and compares the one category file that appears in the
# year folder $1 with fpigeons-fenetre, which the Linux program stores for
# the same entries. Prints what went wrong; nothing when it is the same.
store_through_window() {
  local start entry X Y WIDTH HEIGHT SCREEN WINDOW
  start="$(xdotool search --onlyvisible --name '^MERVANDES$' | head -1)"
  eval "$(xdotool getwindowgeometry --shell "$start")"
  xdotool mousemove $((X + 160)) $((Y + 60)) click 1
  entry=""
  for _ in $(seq 100); do
    entry="$(xdotool search --onlyvisible --name '.' | grep -vx "$start" | head -1 || true)"
    [ -n "$entry" ] && break
    sleep 0.1
  done
  [ -n "$entry" ] || { echo "pas de fenêtre de saisie"; return; }
  sleep 0.5
  while IFS= read -r line; do
    case "$line" in '' | '#'*) continue ;; esac
    IFS='|' read -ra cells <<<"$line"
    for cell in "${cells[@]}"; do
      [ -z "$cell" ] || xdotool type --delay 20 -- "$cell"
      xdotool key Return
    done
  done <"$here/tests/fixtures/store/window-entries.txt"
  # "Menu", the first entry of the menu bar, under the caption Wine draws.
  eval "$(xdotool getwindowgeometry --shell "$entry")"
  xdotool mousemove $((X + 20)) $((Y + 31)) click 1
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name '.' | grep -qx "$entry" || break
    sleep 0.1
  done
  local stored
  stored="$(find "$1" -maxdepth 1 -name 'fpigeons*' -size +0 | head -1)"
  [ -n "$stored" ] || { echo "aucun fichier de catégorie enregistré dans $1"; return; }
  cmp "$stored" "$here/tests/fixtures/store/fpigeons-fenetre" >/dev/null 2>&1 \
    || echo "$(basename "$stored") diffère de tests/fixtures/store/fpigeons-fenetre"
}

# 3. The installer in a fresh prefix.
setup="$build/mervandes-$version-setup.exe"
install_prefix="$work/prefix-installation"
prefixes+=("$install_prefix")
newprefix "$install_prefix"
(
  export WINEPREFIX="$install_prefix"
  drive="$WINEPREFIX/drive_c"
  folder="$drive/Program Files/MERVANDES"
  link="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/MERVANDES.lnk"
  data="$(echo "$drive"/users/*/AppData/Roaming)/MERVANDES"
  "$wine" "$setup" /S
  "$wineserver" -w
  if [ -f "$folder/mervandes.exe" ] && [ -f "$folder/uninstall.exe" ] && [ -f "$link" ]; then
    pass "installation silencieuse dans Program Files, entrée du menu Démarrer"
  else
    fail "installation silencieuse : programme, désinstalleur ou entrée du menu Démarrer absents"
  fi
  # Started as the Start-menu entry starts it.
  "$wine" start "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\MERVANDES.lnk" >/dev/null 2>&1 &
  if window_shows; then
    pass "programme installé lancé depuis le menu Démarrer : fenêtre de départ affichée"
    if command -v xwd >/dev/null && command -v xwdtopnm >/dev/null; then
      sleep 1
      wid="$(xdotool search --onlyvisible --name '^MERVANDES$' | head -1)"
      xwd -id "$wid" -silent | xwdtopnm 2>/dev/null | pnmtopng > "$build/windows-start.png" 2>/dev/null || true
    fi
  else
    fail "programme installé : pas de fenêtre de départ"
  fi
  problem="$(store_through_window "$data/$year")"
  if [ -z "$problem" ]; then
    pass "programme installé : catégorie saisie, « Menu », fichier identique à celui du programme Linux"
  else
    fail "programme installé, saisie et « Menu » : $problem"
  fi
  if [ -d "$data/$year" ] && [ ! -e "$folder/$year" ]; then
    pass "données de l'année dans %APPDATA%\\MERVANDES, rien dans Program Files"
  else
    fail "dossier de l'année : ni dans %APPDATA%\\MERVANDES, ou dans Program Files"
  fi
  "$wineserver" -k 2>/dev/null || true
  # Year folders beside the program (an older installation's, brought
  # there) and in the user's folder outlive the uninstaller.
  mkdir -p "$folder/2019"
  printf '%080d' 0 > "$folder/2019/fpigeons0"
  "$wine" "$folder/uninstall.exe" /S
  "$wineserver" -w
  left="$(cd "$folder" 2>/dev/null && find . -mindepth 1 | sort | tr '\n' ' ')"
  if [ "$left" = "./2019 ./2019/fpigeons0 " ] && [ ! -e "$link" ] && [ -d "$data/$year" ]; then
    pass "désinstallation silencieuse : programme retiré, dossiers d'année gardés"
  else
    fail "désinstallation silencieuse : reste « $left »"
  fi
) | tee "$work/installation.log"
failures=$((failures + $(grep -c '^ÉCHEC' "$work/installation.log" || true)))

# The tests' end (1.).
tests_status=0
wait "$tests_pid" || tests_status=$?
cat "$work/tests.log"
if [ "$tests_status" -eq 0 ]; then
  pass "tests Windows sous Wine"
else
  fail "tests Windows sous Wine"
fi

# 2. One category, a Windows copy and the Linux program.
linux_helper="$here/build/tests/lock_helper"
if [ ! -x "$linux_helper" ]; then
  bash "$here/scripts/setup.sh" test "$here/build" >/dev/null 2>&1 || true
fi
share="$work/partage/Année 2026"
rm -rf "$work/partage"
mkdir -p "$share"
category="$share/fpigeons6"
windows_helper=("$wine" "$build/tests/lock_helper.exe" "$(winpath "$category")")
# A helper that should be refused; one that takes the lock instead would
# wait until killed.
refused_by() { timeout 60 "$@" | head -1 | tr -d '\r' || true; }
# Starts a holder in the background (its process in $holder) and puts its
# first line, "locked" when it holds the category, in $said.
hold() {
  local out="$work/holder.out"
  : >"$out"
  "$@" >"$out" 2>/dev/null &
  holder=$!
  for _ in $(seq 300); do grep -q . "$out" && break; sleep 0.1; done
  said="$(head -1 "$out" | tr -d '\r')"
}
stop_holder() { kill -9 "$holder" 2>/dev/null || true; wait "$holder" 2>/dev/null || true; }
hold "$linux_helper" "$category"
if [ "$said" = locked ]; then
  said="$(refused_by "${windows_helper[@]}")"
  case "$said" in refused*) pass "catégorie tenue sous Linux refusée sous Windows" ;;
                  *) fail "catégorie tenue sous Linux, Windows dit : $said" ;; esac
else
  fail "le programme Linux n'a pas pris la catégorie : $said"
fi
stop_holder
# The lock of the killed Linux program: not Windows' to judge.
said="$(refused_by "${windows_helper[@]}")"
case "$said" in refused*) pass "verrou d'un programme Linux arrêté laissé par Windows" ;;
                *) fail "verrou d'un programme Linux arrêté, Windows dit : $said" ;; esac
rm -f "$category.verrou"
hold "${windows_helper[@]}"
if [ "$said" = locked ]; then
  said="$(refused_by "$linux_helper" "$category")"
  case "$said" in refused*) pass "catégorie tenue sous Windows refusée sous Linux" ;;
                  *) fail "catégorie tenue sous Windows, Linux dit : $said" ;; esac
else
  fail "le programme Windows n'a pas pris la catégorie : $said"
fi
stop_holder
WINEPREFIX="$WINEPREFIX" "$wineserver" -k 2>/dev/null || true
said="$(refused_by "$linux_helper" "$category")"
case "$said" in refused*) pass "verrou d'un programme Windows arrêté laissé par Linux" ;;
                *) fail "verrou d'un programme Windows arrêté, Linux dit : $said" ;; esac
hold "${windows_helper[@]}"
case "$said" in locked) pass "verrou d'un programme Windows arrêté repris par Windows" ;;
                *) fail "verrou d'un programme Windows arrêté, Windows dit : $said" ;; esac
stop_holder
WINEPREFIX="$WINEPREFIX" "$wineserver" -k 2>/dev/null || true

# 4. The portable archive, in a folder with spaces and accents.
portable="$work/clé USB/Résultats du club"
rm -rf "$work/clé USB"
mkdir -p "$portable"
unzip -q "$build/mervandes-$version-windows.zip" -d "$portable"
"$wine" "$portable/MERVANDES/mervandes.exe" >/dev/null 2>&1 &
if window_shows; then
  pass "archive portable : fenêtre de départ affichée"
else
  fail "archive portable : pas de fenêtre de départ"
fi
problem="$(store_through_window "$portable/MERVANDES/$year")"
if [ -z "$problem" ]; then
  pass "archive portable : catégorie saisie, « Menu », fichier identique à celui du programme Linux"
else
  fail "archive portable, saisie et « Menu » : $problem"
fi
if [ -d "$portable/MERVANDES/$year" ]; then
  pass "archive portable : dossier de l'année à côté du programme"
else
  fail "archive portable : pas de dossier $year à côté du programme"
fi
# The palmarès from the command line, without a window: the year just
# stored, into a folder of its own.
out="$work/palmarès portable"
rm -rf "$out"
if timeout 120 "$wine" "$portable/MERVANDES/mervandes.exe" --palmares "$year" \
     --dossier "$(winpath "$out")" >"$work/palmares.out" 2>"$work/palmares.err" \
   && [ -s "$out/palmares-$year.pdf" ] && [ -s "$out/palmares-$year.csv" ] \
   && [ -s "$out/palmares-$year.html" ]; then
  pass "archive portable : mervandes --palmares écrit le PDF, le tableur et la page web"
else
  fail "archive portable : mervandes --palmares ($(tr -d '\r' < "$work/palmares.err" | head -3))"
fi
# The command line on a Wine console (a terminal of its own through
# script(1), wide enough for a path on one line; Wine's escape sequences
# taken out): its French messages, and a --dossier path with letters
# outside the ANSI code page, read back right.
on_console() {
  SHELL=/bin/bash timeout 120 script -qec "stty cols 1000 rows 50; $(printf '%q ' "$@")" /dev/null \
    | sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' | tr -d '\r' || true
}
out="$work/palmarès Łódź ő"
rm -rf "$out"
said="$(on_console "$wine" "$portable/MERVANDES/mervandes.exe" --palmares "$year" --dossier "$(winpath "$out")")"
if [ -s "$out/palmares-$year.csv" ] && grep -q "palmarès Łódź ő.palmares-$year\.csv$" <<<"$said"; then
  pass "console Wine : --dossier « palmarès Łódź ő » lu et affiché tel quel"
else
  fail "console Wine : --dossier « palmarès Łódź ő » : $(head -3 <<<"$said")"
fi
said="$(on_console "$wine" "$portable/MERVANDES/mervandes.exe" --help)"
said+=$'\n'"$(on_console "$wine" "$portable/MERVANDES/mervandes.exe" --palmares Łódź)"
if grep -qF "écrit le palmarès de l'année" <<<"$said" \
   && grep -qF "dossier « palmares » du dossier de l'année" <<<"$said" \
   && grep -qF "mervandes : l'année Łódź n'a pas de dossier ; aucune catégorie n'a été saisie" <<<"$said"; then
  pass "console Wine : messages en français lus tels quels"
else
  fail "console Wine : messages en français : $(grep -m3 'mervandes\|palmarès' <<<"$said")"
fi
"$wineserver" -k 2>/dev/null || true

echo "Installateur : $(du -h "$setup" | cut -f1), archive portable : $(du -h "$build/mervandes-$version-windows.zip" | cut -f1)"
if ((failures)); then
  echo "Windows : $failures échec(s)"
  exit 1
fi
echo "Windows : tout est réussi"
