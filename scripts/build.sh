#!/usr/bin/env bash
# Configures and builds the three presets: host (logic and tests), win32 (the
# product) and win64 (the product for fast tests under 64-bit Wine).
set -euo pipefail
cd "$(dirname "$0")/.."
for preset in host win32 win64; do
  [[ -f build/$preset/build.ninja ]] || cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done
