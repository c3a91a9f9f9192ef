#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench/) and runs them once: every
# benchmark three times, the summary with the time per record and the ratios
# to the floors taken from the medians; then the palmarès of a year against
# printing its categories one by one (bench/palmares_bench.cpp); then the
# register of a year beside twenty earlier years (bench/register_bench.cpp);
# then the identity of a record's pigeon field (bench/ring_bench.cpp); then
# a typist entering a show key by key, with and without completion
# (bench/typist_bench.cpp); then the documents made before the show
# (bench/show_bench.cpp); then the peak memory of opening 1,000,000
# records, in a process of its own; then the palmarès as a whole process
# against the CSV alone and the floor of writing as many bytes
# (bench/palmares-process.sh).
# Extra arguments go to the benchmark program (--benchmark_filter=..., or
# --benchmark_repetitions=1 for a quicker run).
#
#   bash bench/run.sh --quick   only what the summaries' targets check, each
#                               benchmark once (a few minutes): the entry
#                               window's summary, the register at a start
#                               and its first build, and the program's peak
#                               memory with a category of 1,000,000 records
#                               open and its register built
set -euo pipefail
quick=0
if [ "${1:-}" = "--quick" ]; then
  quick=1
  shift
fi
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$here/build-bench}"
bash "$here/scripts/setup.sh" test "$build" -DMERVANDES_BENCH=ON -DMERVANDES_TESTS=OFF -DCMAKE_BUILD_TYPE=Release
bench="$build/bench/mervandes_bench"

# The generated category files, kept for both runs.
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(free -g | awk '/Mem:/ {print $2}') GB; load $(cut -d' ' -f1-3 /proc/loadavg)"

# The peak memory of the program as it runs: its register started by the
# Program, a category of 1,000,000 records (about 71,000 owners) opened,
# the register built and the open rows indexed; in a process of its own.
peak_register() {
  echo
  echo "Peak memory of the program, 1,000,000 records open and the register built (a process of its own):"
  mkdir -p "$data/register"
  "$bench" --data-dir="$data/register" --peak-register=1000000
}

if [ "$quick" = 1 ]; then
  # The benchmarks the summary's targets read, once each.
  "$bench" --data-dir="$data" --benchmark_repetitions=1 \
    --benchmark_filter='^(floor_read_decode|open|naive_grid|floor_keys_points|floor_sort_points|sort_points)/(10000|100000|1000000)/|^(sort_name|undo_sort)/1000000/|^(floor_encode_write|save_rows|menu)/(100000|1000000)/|^print_pdf/10000/|^keystroke_journal/1000000/' "$@"
  peak_register
  echo
  echo "The register of a year beside twenty earlier years, at a start and at the first one:"
  # Three of each, the median read: the first build in a process also takes
  # the system's first writing of its memory (on a virtual machine, where
  # the guest's memory is made ready lazily, up to twice the build itself).
  "$build/bench/mervandes_bench_register" --benchmark_repetitions=3 --benchmark_filter='^(register_(build|start)|keystroke_completion)'
  exit 0
fi

"$bench" --data-dir="$data" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true "$@"

echo
echo "The palmarès of 24 categories of 10,000 entries against printing them one by one:"
"$build/bench/mervandes_bench_palmares" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

echo
echo "The register of a year beside twenty earlier years (24 categories of 10,000 records each):"
"$build/bench/mervandes_bench_register" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

echo
echo "The identity of a record's pigeon field (the register's key of each record), ns a call:"
"$build/bench/mervandes_bench_rings" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

echo
echo "A typist entering a show of 300 entries, with and without completion:"
"$build/bench/mervandes_bench_typist"
echo
echo "The catalogue, judging cards and cage labels of 24 categories of 1,000 entries:"
"$build/bench/mervandes_bench_show" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

echo
echo "Peak memory, opening 1,000,000 records (a process of its own):"
/usr/bin/time -v "$bench" --data-dir="$data" --peak-open=1000000 2>"$data/time.txt"
grep -E "Maximum resident set size|Elapsed \(wall clock\)" "$data/time.txt" | sed 's/^\t*/  /'
peak_register

echo
echo "The palmarès of 24 categories of 10,000 entries as a whole process (bench/palmares-process.sh):"
BUILD_DIR="$build" bash "$here/bench/palmares-process.sh"
