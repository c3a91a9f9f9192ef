#!/usr/bin/env bash
# Builds the fuzz targets (clang++, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs each one for the given
# number of seconds (default 30), two at a time. Fails when any target finds
# a crash, a sanitizer report or a failed check; the input that did it is
# kept in build-fuzz/fuzz/findings/.
#
#   bash fuzz/run.sh            # 30 seconds each
#   bash fuzz/run.sh 3600       # an hour each
#   bash fuzz/run.sh 600 sort   # only some targets
#
# The seed inputs are in fuzz/corpus/<target>/ and are never written to; what
# a run learns goes to build-fuzz/fuzz/corpus-<target>/ and is used again by
# the next run in the same build folder.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-30}"
shift || true
targets=("$@")
((${#targets[@]})) || targets=(records numbers sort cp1252 journal rings showfiles spreadsheet)
build="${MERVANDES_FUZZ_BUILD:-$here/build-fuzz}"

if ! command -v clang++ >/dev/null; then
  echo "clang++ est introuvable : lancez d'abord scripts/setup.sh" >&2
  exit 1
fi
source "$here/scripts/compiler-cache.sh"
# No precompiled header: Clang's holds the clone's absolute folders, and
# ccache would never give back in a new clone what was compiled with it.
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${cache_args[@]}" \
  -DCMAKE_CXX_COMPILER=clang++ -DMERVANDES_SANITIZE=ON -DMERVANDES_FUZZ=ON -DMERVANDES_PCH=OFF >/dev/null
cmake --build "$build" --target mervandes_fuzzers -j "$(nproc)"

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
findings="$build/fuzz/findings"
mkdir -p "$findings"

run_one() {
  local t="$1"
  local work="$build/fuzz/corpus-$t"
  mkdir -p "$work"
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/$t-" \
    "$work" "$here/fuzz/corpus/$t" >"$build/fuzz/$t.log" 2>&1
}

failed=()
pids=()
names=()
# Two at a time, or as many as MERVANDES_FUZZ_JOBS says (scripts/test.sh
# runs them one at a time beside a long sanitizer test on two cores).
jobs_max="${MERVANDES_FUZZ_JOBS:-$(( $(nproc) < 2 ? 1 : 2 ))}"
flush() {
  local i
  for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then
      runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz/${names[$i]}.log" | grep -o '[0-9]*$' || true)
      echo "fuzz_${names[$i]} : ${seconds} s, ${runs:-?} entrées essayées, rien trouvé"
    else
      failed+=("${names[$i]}")
      echo "fuzz_${names[$i]} : ÉCHEC, voir $build/fuzz/${names[$i]}.log" >&2
      tail -n 40 "$build/fuzz/${names[$i]}.log" >&2
    fi
  done
  pids=()
  names=()
}
for t in "${targets[@]}"; do
  run_one "$t" &
  pids+=($!)
  names+=("$t")
  ((${#pids[@]} < jobs_max)) || flush
done
flush

if ((${#failed[@]})); then
  echo "Fuzzing : ${#failed[@]} cible(s) en échec : ${failed[*]} (entrées dans $findings)" >&2
  exit 1
fi
