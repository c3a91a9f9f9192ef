#!/usr/bin/env bash
# The quick loop for development: builds into build/ and runs the unit and
# window tests, leaving out the system tests (print scheduler, mounted file
# systems, killed and concurrent processes), the sanitizer build and the
# fuzzing. Extra arguments go to ctest, for example -R tst_category.
# The full suite, as CI runs it, is bash scripts/test.sh.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/setup.sh" "$here/build"
cd "$here/build"
ctest --output-on-failure -j "$(nproc)" -LE system "$@"
