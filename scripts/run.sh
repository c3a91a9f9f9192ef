#!/usr/bin/env bash
# Builds the program alone when needed and starts a copy of it kept in the
# user's data folder, ~/.local/share/MERVANDES/ (or $XDG_DATA_HOME/MERVANDES/):
# the year folders go beside that copy, the same folder the installed package
# uses, and no rebuild or cleaning of build/ can reach them.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/setup.sh" run "$here/build"

home="${XDG_DATA_HOME:-$HOME/.local/share}/MERVANDES"
mkdir -p "$home"

# Year folders that earlier versions of this command left in build/app/ are
# moved out of the build folder, unless the data folder already has that year.
for dir in "$here/build/app"/????/; do
  dir="${dir%/}"
  [ -d "$dir" ] || continue
  compgen -G "$dir/fpigeons*" >/dev/null || continue
  year="$(basename "$dir")"
  if [ -e "$home/$year" ]; then
    echo "Le dossier « $dir » reste dans build/ : « $home/$year » existe déjà." >&2
  else
    mv "$dir" "$home/$year"
    echo "Dossier de l'année $year déplacé de build/app/ vers « $home/$year »." >&2
  fi
done

# Replaced by a rename, so that a copy still running is not disturbed.
cp "$here/build/app/mervandes" "$home/.mervandes.new"
mv -f "$home/.mervandes.new" "$home/mervandes"
exec "$home/mervandes" "$@"
