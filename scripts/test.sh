#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/setup.sh" test "$here/build"
cd "$here/build"
ctest --output-on-failure -j "$(nproc)"

# The Debian package (build-deb/): built, checked by lintian, installed,
# started from its menu entry and removed again.
bash "$here/scripts/package-test.sh"

# The Windows program (build-windows/): cross-built against Qt for Windows
# (built once from Debian's source, ~31 minutes, then cached), its tests run
# under Wine, a lock shared with the Linux program, the installer and the
# portable archive tried in fresh Wine prefixes (scripts/windows-test.sh).
bash "$here/scripts/windows-test.sh"

# The whole test suite once more, built by clang with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/). Any report fails the test that
# made it: memory errors and undefined behaviour stop the program at once,
# and leaks are reported at its end. Leak checking stays on and needs no
# suppressions: Qt frees what it allocates or keeps it reachable until the
# end, which LeakSanitizer does not count as a leak.
bash "$here/scripts/setup.sh" test "$here/build-asan" \
  -DCMAKE_CXX_COMPILER=clang++ -DMERVANDES_SANITIZE=ON
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
cd "$here/build-asan"
ctest --output-on-failure -j "$(nproc)"

# Each fuzz target for 30 seconds (build-fuzz/); any finding fails.
bash "$here/fuzz/run.sh" 30
