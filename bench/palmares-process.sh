#!/usr/bin/env bash
# The palmarès of a large year as a whole process: "mervandes --palmares"
# for 24 categories of 10,000 entries, timed from outside with
# /usr/bin/time (wall clock, user and system time, peak memory), against the
# CSV alone (the year read, the spreadsheet written) and against the floor of
# writing the same number of bytes as the three files; then the same year
# with its owners drawn from 3,000 names and 300 localities (about 200,000
# owners). Each figure is the median of RUNS runs (default 5).
#
#   bash bench/palmares-process.sh            builds into build-bench/ first
#   BUILD_DIR=build bash bench/palmares-process.sh   uses a build made already
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$here/build-bench}"
runs="${RUNS:-5}"
if [[ -z "${BUILD_DIR:-}" ]]; then
  bash "$here/scripts/setup.sh" test "$build" -DMERVANDES_BENCH=ON -DMERVANDES_TESTS=OFF -DCMAKE_BUILD_TYPE=Release
fi
bench="$build/bench/mervandes_bench_palmares"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A portable copy of the program: it takes the year folders beside it.
mkdir -p "$work/bin"
cp "$build/app/mervandes" "$work/bin/mervandes"
exe="$work/bin/mervandes"
year="$work/bin/2026"

# Runs a command RUNS times; prints the medians: wall s, user s, system s,
# peak MB.
measure() {
  local what="$1"; shift
  : >"$work/times"
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>&1
    cat "$work/time" >>"$work/times"
  done
  median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
  printf '| %s | %s | %s | %s | %.0f |\n' "$what" \
    "$(cut -d' ' -f1 "$work/times" | median)" "$(cut -d' ' -f2 "$work/times" | median)" \
    "$(cut -d' ' -f3 "$work/times" | median)" \
    "$(cut -d' ' -f4 "$work/times" | median | awk '{print $1 / 1024}')"
}

echo "Machine: $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg); medians of $runs runs"
for owners in "" --random-owners; do
  rm -rf "$year" "$work/out"
  "$bench" --write-year="$year" $owners
  echo
  echo "24 categories x 10,000 entries${owners:+, owners drawn at random}:"
  echo
  echo "| process | wall s | user s | system s | peak MB |"
  echo "|---|---:|---:|---:|---:|"
  measure "mervandes --palmares (PDF, CSV, web page)" "$exe" --palmares 2026 --dossier "$work/out"
  ls -l "$work/out" | awk 'NR > 1 {printf "    %s: %.1f MB\n", $NF, $5 / 1048576}' >"$work/sizes"
  bytes="$(cat "$work"/out/* | wc -c)"
  measure "the CSV alone" "$bench" --csv-only="$year,$work/alone.csv"
  measure "writing the same $((bytes / 1048576)) MB" "$bench" --write-bytes="$bytes,$work/floor"
  echo
  cat "$work/sizes"
done
