#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian, installs it, checks the
# installed files, starts the installed program the way the menu does and
# removes the package again, also when a step fails. Needs root (or sudo).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
export DEBIAN_FRONTEND=noninteractive
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

fail() {
  echo "Paquet : ÉCHEC : $*" >&2
  exit 1
}

deb="$(bash "$here/scripts/package.sh")"
[ -f "$deb" ] || fail "pas de paquet construit"
echo "Paquet : $deb"

# No error from lintian; its warnings are shown.
lintian --fail-on error --display-info "$deb" || fail "lintian signale une erreur"

work="$(mktemp -d)"
program_pid=
installed=
cleanup() {
  if [ -n "$program_pid" ]; then
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  if [ -n "$installed" ]; then
    "${sudo_cmd[@]}" apt-get remove -y -qq mervandes >/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

installed=1
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "$deb" >/dev/null \
  || fail "apt-get install"

# The installed files.
desktop=/usr/share/applications/io.github.mervandes.Mervandes.desktop
metainfo=/usr/share/metainfo/io.github.mervandes.Mervandes.metainfo.xml
icons=/usr/share/icons/hicolor
[ -x /usr/bin/mervandes ] || fail "/usr/bin/mervandes manque"
for f in "$desktop" "$metainfo" "$icons/scalable/apps/mervandes.svg" \
         /usr/share/man/man1/mervandes.1.gz /usr/share/doc/mervandes/copyright \
         /usr/share/doc/mervandes/changelog.gz; do
  [ -f "$f" ] || fail "$f manque"
done
for size in 16 32 48 64 128 256; do
  png="$icons/${size}x${size}/apps/mervandes.png"
  file "$png" | grep -q "PNG image data, $size x $size," || fail "$png : pas une image $size×$size"
done
zcat /usr/share/man/man1/mervandes.1.gz | grep -q '^\.TH MERVANDES 1 ' || fail "page de manuel"
dpkg-query -W -f='${Depends}' mervandes | grep -q 'fonts-liberation2' \
  || fail "le paquet ne dépend pas de fonts-liberation2"
dpkg-query -W -f='${Depends}' mervandes | grep -q 'libqt6widgets6' \
  || fail "les dépendances des bibliothèques manquent"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"

# Started as the menu does, from the entry's Exec line (its field codes
# dropped), offscreen, for a new user: the year folder appears in the
# user's data folder, and nothing is written beside the program.
exec_line="$(sed -n 's/^Exec=//p' "$desktop" | head -n 1)"
read -ra argv <<<"${exec_line//%[fFuUdDnNickvm]/}"
((${#argv[@]})) || fail "pas de ligne Exec= dans $desktop"
[ "$(command -v "${argv[0]}")" = /usr/bin/mervandes ] \
  || fail "« ${argv[0]} » ne désigne pas /usr/bin/mervandes (PATH : $PATH)"
year="$(date +%Y)"
mkdir -p "$work/home"
(
  cd "$work"
  exec env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$work/home" \
    XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen "${argv[@]}"
) >"$work/program.log" 2>&1 &
program_pid=$!
folder="$work/home/.local/share/MERVANDES/$year"
for _ in $(seq 1 300); do
  [ -d "$folder" ] && break
  kill -0 "$program_pid" 2>/dev/null || { cat "$work/program.log" >&2; fail "le programme s'est arrêté"; }
  sleep 0.1
done
[ -d "$folder" ] || { cat "$work/program.log" >&2; fail "$folder n'est pas apparu en 30 s"; }
kill -0 "$program_pid" 2>/dev/null || fail "le programme s'est arrêté après avoir créé $folder"
kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
program_pid=
[ ! -e "/usr/bin/$year" ] || fail "un dossier d'année a été créé dans /usr/bin"

installed=
"${sudo_cmd[@]}" apt-get remove -y -qq mervandes >/dev/null || fail "apt-get remove"
[ ! -e /usr/bin/mervandes ] || fail "/usr/bin/mervandes reste après la désinstallation"
echo "Paquet : construit, vérifié, installé, lancé depuis son entrée de menu et désinstallé."
