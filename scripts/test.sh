#!/usr/bin/env bash
# Every test: unit tests of the logic, end-to-end tests of the x86_64 build
# under 64-bit Wine, the 32-bit smoke test under 32-bit Wine; then the unit
# tests again under AddressSanitizer and UndefinedBehaviorSanitizer, and each
# fuzzer for a bounded time (FUZZ_SECONDS, 30 by default) from its corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
ctest --preset host "$@"

[[ -f build/sanitize/build.ninja ]] || cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
ctest --preset sanitize -j2

scripts/fuzz.sh "${FUZZ_SECONDS:-30}"
