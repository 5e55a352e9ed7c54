#!/usr/bin/env bash
# Builds the fuzz preset and runs every libFuzzer target from its seed
# corpus (tests/fuzz/corpus/NAME) for SECONDS each (30 by default); fails
# when one finds a crash, a leak, undefined behaviour or a hang.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# What a run discovers goes to build/fuzz/corpus/NAME, never into the
# checked-in seeds; a crashing input is kept as build/fuzz/crash-NAME-*.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  # Every tests/fuzz/fuzz_NAME.cpp is a target, as the fuzz preset builds them.
  for source in tests/fuzz/fuzz_*.cpp; do
    name=${source##*/fuzz_}
    targets+=("${name%.cpp}")
  done
fi

[[ -f build/fuzz/build.ninja ]] || cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

status=0
for target in "${targets[@]}"; do
  corpus=build/fuzz/corpus/$target
  mkdir -p "$corpus"
  echo "fuzz_$target: ${seconds}s"
  if ! build/fuzz/fuzz_"$target" "$corpus" "tests/fuzz/corpus/$target" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="build/fuzz/crash-$target-" \
      >"build/fuzz/$target.log" 2>&1; then
    echo "fuzz_$target FAILED; see build/fuzz/$target.log:"
    tail -30 "build/fuzz/$target.log"
    status=1
  fi
  grep -E "^stat::number_of_executed_units" "build/fuzz/$target.log" | sed "s/^/  /" || true
done
exit $status
