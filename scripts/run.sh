#!/usr/bin/env bash
# Builds the program when needed and starts it.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/setup.sh" "$here/build"
exec "$here/build/app/mervandes" "$@"
