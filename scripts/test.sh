#!/usr/bin/env bash
# Builds everything and runs every test. At the end (also after a failure) a
# table gives the time of each step: elapsed, and processor time (user and
# system, of all the processes of the step), which says more on a machine
# that other work shares.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

step_names=()
step_walls=()
step_cpus=()
started=$SECONDS
times_file="$(mktemp)"
# Processor time, in hundredths of a second, of the finished child processes
# of this shell so far, into cpu_now. Called as a command, never inside
# $(...): times must run in this shell, not in a subshell, whose children
# are none.
cpu_now=0
children_cpu() {
  local user sys
  times >"$times_file"
  read -r user sys < <(tail -1 "$times_file")
  cpu_now="$(awk -v u="$user" -v s="$sys" 'function sec(t,  m) { m = t; sub(/m.*/, "", m); sub(/^[0-9]+m/, "", t); sub(/s$/, "", t); return m * 60 + t }
    BEGIN { printf "%d\n", (sec(u) + sec(s)) * 100 }')"
}
# Runs a step, keeping its times.
step() {
  local name="$1"
  shift
  local t0=$SECONDS c0
  children_cpu
  c0=$cpu_now
  step_names+=("$name")
  step_walls+=("")
  step_cpus+=("")
  "$@"
  step_walls[-1]=$((SECONDS - t0))
  children_cpu
  step_cpus[-1]=$(( (cpu_now - c0) / 100 ))
}
mmss() { printf '%d min %02d s' $(($1 / 60)) $(($1 % 60)); }
report() {
  local status=$? i
  echo
  echo "Durée des étapes ($(nproc) cœurs) :"
  printf '  %-44s %12s %14s\n' "étape" "durée" "processeur"
  for i in "${!step_names[@]}"; do
    if [ -n "${step_walls[$i]}" ]; then
      printf '  %-44s %12s %14s\n' "${step_names[$i]}" "$(mmss "${step_walls[$i]}")" \
        "$(mmss "${step_cpus[$i]}")"
    else
      printf '  %-44s %12s\n' "${step_names[$i]}" "interrompue"
    fi
  done
  printf '  %-44s %12s\n' "total" "$(mmss $((SECONDS - started)))"
  rm -f "$times_file"
  exit "$status"
}
trap report EXIT

step "construction Linux (build/)" bash "$here/scripts/setup.sh" test "$here/build"
step "tests Linux" ctest --test-dir "$here/build" --output-on-failure -j "$(nproc)"

# The Debian package (build-deb/): built, checked by lintian, installed,
# started from its menu entry and removed again.
step "paquet Debian (build-deb/)" bash "$here/scripts/package-test.sh"

# The Windows program (build-windows/): cross-built against Qt for Windows
# (built once from Debian's source, ~31 minutes, then cached), its tests run
# under Wine, a lock shared with the Linux program, the installer and the
# portable archive tried in fresh Wine prefixes (scripts/windows-test.sh).
step "Qt pour Windows (cache ~/.cache/mervandes/)" bash "$here/scripts/windows-qt.sh" >/dev/null
step "Windows : construction et tests sous Wine" bash "$here/scripts/windows-test.sh"

# The test suite once more, built by clang with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/): the tests and what they run, not
# the pictures or the documents. Any report fails the test that made it:
# memory errors and undefined behaviour stop the program at once, and leaks
# are reported at its end. Leak checking stays on and needs no suppressions:
# Qt frees what it allocates or keeps it reachable until the end, which
# LeakSanitizer does not count as a leak.
#
# Without precompiled headers (as the fuzz targets, fuzz/run.sh): Clang's
# holds the absolute folders of the clone it was made in, so that in a new
# clone neither it nor any object compiled with it would come from ccache.
step "construction ASan/UBSan (build-asan/)" env MERVANDES_TARGET=mervandes_tests \
  bash "$here/scripts/setup.sh" test "$here/build-asan" \
  -DCMAKE_CXX_COMPILER=clang++ -DMERVANDES_SANITIZE=ON -DMERVANDES_PCH=OFF

# Then the sanitizer tests, and each fuzz target for 30 seconds
# (build-fuzz/); any finding fails. tst_hostile's million records keep one
# core for most of the sanitizer tests' time (about 5 minutes on two cores)
# while the other tests end sooner: the fuzz targets are built and run
# beside it, on the cores it leaves, each still with a core of its own for
# its 30 seconds (one at a time on two cores).
sanitizer_tests_and_fuzzing() {
  local cores hostile_log hostile status=0
  cores="$(nproc)"
  hostile_log="$(mktemp)"
  (
    export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
    ctest --test-dir "$here/build-asan" --output-on-failure -R '^tst_hostile$' >"$hostile_log" 2>&1 &
    hostile=$!
    ctest --test-dir "$here/build-asan" --output-on-failure -E '^tst_hostile$' \
      -j "$((cores > 1 ? cores - 1 : 1))" || status=1
    unset ASAN_OPTIONS UBSAN_OPTIONS
    MERVANDES_FUZZ_JOBS="$((cores > 2 ? 2 : 1))" bash "$here/fuzz/run.sh" 30 || status=1
    wait "$hostile" || status=1
    echo "tst_hostile (ASan/UBSan) :"
    cat "$hostile_log"
    exit "$status"
  ) || status=1
  rm -f "$hostile_log"
  return "$status"
}
step "tests ASan/UBSan et fuzzing (8 × 30 s)" sanitizer_tests_and_fuzzing
