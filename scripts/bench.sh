#!/usr/bin/env bash
# The installer's speed and size as a user meets them, measured on this
# machine: prints a table of median ratios over alternating pairs run in one
# go, and the peak memory of the packer and of the installer. A benchmark,
# not a test: it never fails on a number.
#   scripts/bench.sh [PAIRS]      (5 pairs by default)
#
# Installers are packed with the optimised varnox-pack from the x86_64 stub
# and run under one 64-bit Wine session of their own; the payloads (256 MB
# in 30 files, and 200 KB) are made once in build/bench and reused.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/bench-lib.sh
pairs=${1:-5}

scripts/setup.sh >/dev/null
scripts/build.sh >/dev/null

bench=$(realpath -m build/bench)
pack=build/release/varnox-pack
stub=build/win64/VarnoxInstaller.exe
mkdir -p "$bench"

# Payloads: the program and data files of random bytes.
make_payload() {  # FOLDER TOTAL_BYTES DATA_FILES
  local folder=$1 total=$2 count=$3
  [[ -f $folder/.complete ]] && return
  rm -rf "$folder"
  mkdir -p "$folder"
  cp build/win64/vxpayload.exe "$folder/setup.exe"
  local program
  program=$(stat -c %s "$folder/setup.exe")
  for i in $(seq -w 1 "$count"); do
    head -c $(((total - program) / count)) /dev/urandom >"$folder/data$i.bin"
  done
  touch "$folder/.complete"
}
make_payload "$bench/payload-large" $((256 << 20)) 29
make_payload "$bench/payload-small" $((200 << 10)) 1

"$pack" build --stub "$stub" -o "$bench/large.exe" --payload "$bench/payload-large" --program setup.exe
"$pack" build --stub "$stub" -o "$bench/small.exe" --payload "$bench/payload-small" --program setup.exe

start_bench_wine "$bench/wine"
# The desktop runs all along, as on the machine a user starts an installer
# on. Wine's desktop process otherwise quits a second after the last window
# closes, and whichever GUI program comes next pays for starting it again.
"$WINE64" notepad.exe >/dev/null 2>&1 </dev/null &
for _ in $(seq 1 100); do
  pgrep -f 'explorer.exe /desktop' >/dev/null && break
  sleep 0.1
done


# Seconds a command takes, as a decimal: seconds OUTPUT COMMAND... (OUTPUT
# may be empty). Earlier runs' writes are flushed first, so that no run pays
# for another's. Then OUTPUT, what the command wrote the last time it ran, is
# removed right before it starts, so that every program writes into memory
# freed a moment ago. On the virtual machines we measure on, memory that
# stays free for a couple of seconds is handed back to the host, and writing
# into it again costs several times as much; which program that hit used to
# depend on the order of the runs.
seconds() {
  local output=$1 start end
  shift
  sync
  if [[ -n $output ]]; then
    rm -rf "$output"
    [[ $output == */ ]] && mkdir -p "$output"
  fi
  start=$(date +%s%N)
  "$@" >"$bench/last.out" 2>&1
  end=$(date +%s%N)
  echo "$(((end - start) / 1000000))e-3"
}

# Runs a Windows command line through vxrun; its output (exit code, peak
# working set) is left in $bench/last.out.
run_windows() {
  VXRUN_COMMAND_LINE=$1 "$WINE64" build/win64/vxrun.exe
}

ms() { awk -v t="$1" 'BEGIN {printf "%d", t * 1000}'; }

# Row 1: from start to the first command-line check (a usage error in an
# unattended run ends there), large payload against small.
row1=()
for ((i = 0; i < pairs; i++)); do
  large=$(seconds "" run_windows "\"$(winpath "$bench/large.exe")\" /IAgreeToTheEULA /log x")
  small=$(seconds "" run_windows "\"$(winpath "$bench/small.exe")\" /IAgreeToTheEULA /log x")
  row1+=("$(ratio "$large" "$small")")
  start_times+=("$large/$small")
done

# Row 2: extraction (/dontrun /keep) against CopyFileW of the same files; the
# ratio is the copy's time over the extraction's (speed relative to copying).
# Beside the whole runs, the copying alone is timed from the files' own
# times, the same way for both programs: from the first file's creation to
# the last change of any file. The 200 KB payload is extracted and copied in
# the same pair, to show each program's fixed start-up: a GUI program with
# its checks against a console copier. The same copier built as a GUI
# program shows the part of that start-up no installer can shed.
extract_run() {  # PAYLOAD_NAME -> seconds
  # The temporary folder has to be there; the workspace is made inside it.
  seconds "$bench/extract-$1/" run_windows \
    "\"$(winpath "$bench/$1.exe")\" /IAgreeToTheEULA /dontrun /keep temp $(winpath "$bench/extract-$1")"
}
copy_run() {  # PAYLOAD_NAME -> seconds
  # Started the same way as the installer, so that both pay for the runner.
  seconds "$bench/copy-$1" run_windows \
    "\"$(winpath "$PWD/build/win64/vxcopy.exe")\" $(winpath "$bench/payload-$1") $(winpath "$bench/copy-$1")"
}
floor_run() {  # -> seconds
  # The copier again as a GUI program bound to the common controls 6: what
  # any installer of ours pays before it copies, however lean the rest.
  seconds "$bench/floor-large" run_windows \
    "\"$(winpath "$PWD/build/win64/vxguicopy.exe")\" $(winpath "$bench/payload-large") $(winpath "$bench/floor-large")"
}
# Seconds from the first file's creation to the last change of any file
# under FOLDER, or nothing when the file system keeps no creation times.
files_span() {  # FOLDER
  find "$1" -type f -exec stat -c '%.9W %.9Z' {} + |
    awk '$1 == 0 {none = 1} NR == 1 || $1 < first {first = $1} $2 > last {last = $2}
         END {if (NR && !none) printf "%.6f", last - first}'
}
succeeded() {  # WHAT
  grep -q "exit=0x00000000" "$bench/last.out" || { echo "$1 failed:"; cat "$bench/last.out"; exit 1; }
}
row2=()
row2_alone=()
row2_floor=()
installer_peak=0
# A first round is not counted: it leaves every run an output of its own
# to remove.
for ((i = -1; i < pairs; i++)); do
  extract=$(extract_run large)
  succeeded extraction
  peak=$(sed -n 's/^peak=//p' "$bench/last.out" | tr -d '\r')
  ((peak > installer_peak)) && installer_peak=$peak
  extract_span=$(files_span "$bench/extract-large")
  copy=$(copy_run large)
  succeeded copying
  copy_span=$(files_span "$bench/copy-large")
  floor=$(floor_run)
  succeeded "the GUI copier"
  extract_small=$(extract_run small)
  succeeded extraction
  copy_small=$(copy_run small)
  succeeded copying
  ((i < 0)) && continue
  row2+=("$(ratio "$copy" "$extract")")
  row2_floor+=("$(ratio "$copy" "$floor")")
  [[ -n $extract_span && -n $copy_span ]] && row2_alone+=("$(ratio "$copy_span" "$extract_span")")
  extract_times+=("$extract/$copy")
  span_times+=("$extract_span/$copy_span")
  floor_times+=("$floor")
  fixed_times+=("$extract_small/$copy_small")
  fixed_installer+=("$extract_small")
  fixed_copier+=("$copy_small")
done
rm -rf "$bench"/extract-* "$bench"/copy-* "$bench/floor-large"

# Row 3: the i686 stub's code and data, every section but .rsrc and .reloc.
stub_bytes=$(stub_code_and_data)

# Row 4: varnox-pack build of the large payload against cp -r of its folder;
# the ratio is cp's time over the packer's.
row4=()
packer_peak=0
for ((i = -1; i < pairs; i++)); do
  packing=$(seconds "$bench/packed.exe" /usr/bin/time -f "%M" "$pack" build --stub "$stub" -o "$bench/packed.exe" \
    --payload "$bench/payload-large" --program setup.exe)
  kb=$(tail -1 "$bench/last.out")
  ((kb > packer_peak)) && packer_peak=$kb
  copying=$(seconds "$bench/cp" cp -r "$bench/payload-large" "$bench/cp")
  ((i < 0)) && continue
  row4+=("$(ratio "$copying" "$packing")")
  pack_times+=("$packing/$copying")
done
rm -rf "$bench/cp" "$bench/packed.exe"

printf '\n%-74s %10s %10s\n' "what (median over $pairs alternating pairs)" "measured" "target"
printf '%-74s %9sx %10s\n' "start to the first command-line check, 256 MB payload / 200 KB payload" "$(median "${row1[@]}")" "<= 1.5x"
printf '%-74s %9sx %10s\n' "/dontrun /keep extraction of 256 MB in 30 files, speed against CopyFileW" "$(median "${row2[@]}")" ">= 0.9x"
if ((${#row2_alone[@]})); then
  printf '%-74s %9sx\n' "  the copying alone (first file created to last file written)" "$(median "${row2_alone[@]}")"
else
  printf '%-74s %10s\n' "  the copying alone (this file system keeps no creation times)" "-"
fi
printf '%-74s %9sx\n' "  the same copying by a GUI program bound to the common controls 6" "$(median "${row2_floor[@]}")"
printf '%-74s %10s\n' "  the whole run with a 200 KB payload, ms: installer / copier" \
  "$(ms "$(median "${fixed_installer[@]}")") / $(ms "$(median "${fixed_copier[@]}")")"
printf '%-74s %7s KB %10s\n' "i686 stub: code and data (all sections but .rsrc and .reloc)" "$((stub_bytes / 1024))" "<= 132 KB"
printf '%-74s %9sx %10s\n' "varnox-pack build of the 256 MB payload, speed against cp -r" "$(median "${row4[@]}")" ">= 0.5x"
printf '\n%-74s %7s MB\n' "peak memory: varnox-pack build (maximum resident set)" "$((packer_peak / 1024))"
printf '%-74s %7s MB\n' "peak memory: the installer extracting 256 MB (peak working set)" "$((installer_peak >> 20))"
printf '\nseconds, each pair: start %s; extraction/copy %s; copying alone %s; GUI copier %s; 200 KB extraction/copy %s; packing/cp %s\n' \
  "${start_times[*]}" "${extract_times[*]}" "${span_times[*]}" "${floor_times[*]}" "${fixed_times[*]}" "${pack_times[*]}"

# Compressed payloads against the script installer: a script of its own, so
# that it can be run alone.
tests/e2e/wine-session.sh stop "$bench/wine" >/dev/null 2>&1 || true
scripts/bench-peer.sh "$pairs"
