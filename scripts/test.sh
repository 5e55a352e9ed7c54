#!/usr/bin/env bash
# Every test: unit tests of the logic, end-to-end tests of the x86_64 build
# under 64-bit Wine, and the 32-bit smoke test under 32-bit Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
ctest --preset host "$@"
