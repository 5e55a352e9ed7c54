#!/usr/bin/env bash
# How long the installer takes to remove a workspace that holds a chain of
# nested one-letter folders (as a payload may leave), by depth, under one
# 64-bit Wine session of its own. The removal's time is a whole silent run
# less the same run with /keep; each figure is the median of RUNS runs.
# A benchmark, not a test: it never fails on a number.
#   scripts/bench-removal.sh [RUNS] [DEPTH ...]   (3 runs; 100 400 800)
# STUB names another x86_64 stub (build/win64's by default), to compare
# builds; VXRUN_TIMEOUT_MS bounds each run (180000 by default).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/bench-lib.sh
runs=${1:-3}
shift || true
depths=("$@")
((${#depths[@]})) || depths=(100 400 800)
stub=$(realpath "${STUB:-build/win64/VarnoxInstaller.exe}")
export VXRUN_TIMEOUT_MS=${VXRUN_TIMEOUT_MS:-180000}

bench=$(realpath -m build/bench-removal)
rm -rf "$bench/payload" "$bench/temp"
mkdir -p "$bench/payload"
cp build/win64/vxpayload.exe "$bench/payload/setup.exe"
build/release/varnox-pack build --stub "$stub" -o "$bench/unsigned.exe" --payload "$bench/payload" \
  --program setup.exe >/dev/null

start_bench_wine "$bench/wine"
# A silent run starts its payload only when the installer's signature holds.
rm -f "$bench/installer.exe"
osslsigncode sign -certs "$VARNOX_SIGNING/cert.pem" -key "$VARNOX_SIGNING/key.pem" -n Bench \
  -in "$bench/unsigned.exe" -out "$bench/installer.exe" >/dev/null

run() {  # DEPTH EXTRA_SWITCH -> seconds of the whole run
  local start end
  rm -rf "$bench/temp"
  mkdir -p "$bench/temp"
  sync
  start=$(date +%s%N)
  VXPAYLOAD_CHAIN=$1 VXRUN_COMMAND_LINE="\"$(winpath "$bench/installer.exe")\" /IAgreeToTheEULA $2 temp $(winpath "$bench/temp")" \
    "$WINE64" build/win64/vxrun.exe >"$bench/last.out" 2>&1 </dev/null
  end=$(date +%s%N)
  if [[ -z $2 && -n $(ls -A "$bench/temp") ]]; then echo "depth $1: the workspace was left" >&2; fi
  echo "$(((end - start) / 1000000))e-3"
}

run 10 "" >/dev/null  # not counted: the session's first program
printf '%-8s %12s %12s %12s\n' depth "run (s)" "/keep (s)" "removal (s)"
for depth in "${depths[@]}"; do
  whole=()
  kept=()
  for ((i = 0; i < runs; i++)); do
    whole+=("$(run "$depth" "")")
    kept+=("$(run "$depth" /keep)")
  done
  w=$(median "${whole[@]}")
  k=$(median "${kept[@]}")
  printf '%-8s %12.2f %12.2f %12.2f\n' "$depth" "$w" "$k" "$(awk -v a="$w" -v b="$k" 'BEGIN {print a - b}')"
done
rm -rf "$bench/temp"
