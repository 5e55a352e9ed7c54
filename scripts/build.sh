#!/usr/bin/env bash
# Configures and builds the presets: host (logic and tests), win32 (the
# product), win64 (the product for fast tests under 64-bit Wine) and release
# (varnox-pack, optimised, as installer authors run it).
set -euo pipefail
cd "$(dirname "$0")/.."
for preset in host win32 win64 release; do
  # One line a preset, which a caller that logs the build's output can pick
  # out and show: a fresh build takes minutes.
  echo "build: $preset"
  [[ -f build/$preset/build.ninja ]] || cmake --preset "$preset" >/dev/null
  # The installer's PE time stamp is the checked-out commit's (or the
  # caller's SOURCE_DATE_EPOCH): the same commit, the same bytes.
  if [[ $preset == win* ]]; then
    cmake -DSOURCE="$PWD" -DOUTPUT="build/$preset/source_date_epoch.txt" -P cmake/SourceDateEpoch.cmake
  fi
  cmake --build --preset "$preset"
done
