#!/usr/bin/env bash
# Where the run command's time goes: clones this repository's HEAD into a
# temporary folder, configures and builds the program there as the run
# command does (without ccache, unless CCACHE=1 is given, so that every
# source is compiled), and prints the time of the configure step, of the
# build, and of each step of the build from Ninja's log (moc, the
# precompiled header, each batch of sources, the link), longest first.
# The test command prints its own steps' times at its end.
#
#   bash scripts/build-times.sh
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
git clone -q "$here" "$work/clone"
export MERVANDES_CCACHE="${CCACHE:-0}"
# The packages first, so that their installation is not counted.
bash "$work/clone/scripts/install-missing.sh" cmake ninja-build g++ qt6-base-dev libcups2-dev
start=$(date +%s.%N)
bash "$work/clone/scripts/setup.sh" run "$work/clone/build" >/dev/null
end=$(date +%s.%N)
log="$work/clone/build/.ninja_log"
echo "Machine : $(nproc) cœurs, charge $(cut -d' ' -f1-3 /proc/loadavg)"
total="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')"
build_s="$(awk '!/^#/ && $2 > last { last = $2 } END { printf "%.1f", last / 1000 }' "$log")"
echo "configuration et construction : $total s (construction $build_s s)"
echo "plus longues étapes de la construction :"
awk '!/^#/ && !seen[$1 " " $2 " " $3]++ { printf "  %7.1f s  %s\n", ($2 - $1) / 1000, $4 }' "$log" | sort -rn -k1,1 | head -20
