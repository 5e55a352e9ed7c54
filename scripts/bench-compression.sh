#!/usr/bin/env bash
# Compressed payloads against the best script installer, measured on this
# machine: about 120 MB of real Windows binaries (the PE DLLs that Wine
# ships) packed by varnox-pack --compress lzma on the x86_64 stub and by
# Debian's makensis (Target amd64-unicode, SetCompressor /SOLID lzma); both
# files' sizes, a whole silent extraction of each under one 64-bit Wine
# session (ours /IAgreeToTheEULA /dontrun /keep, theirs /S into a folder
# under the temporary folder) and the packing times, as medians over
# alternating pairs. A benchmark, not a test: it never fails on a number.
#   scripts/bench-compression.sh [PAIRS]      (5 pairs by default)
# Installs nsis, which nothing else needs.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/bench-lib.sh
pairs=${1:-5}

scripts/setup.sh >/dev/null
scripts/build.sh >/dev/null
if ! command -v makensis >/dev/null; then
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends nsis >/dev/null
fi

bench=$(realpath -m build/bench/compression)
pack=build/release/varnox-pack
mkdir -p "$bench"

# The corpus: Wine's own x86_64 DLLs in name order until 120 MB, and the
# test payload as the program.
corpus=$bench/corpus
if [[ ! -f $corpus/.complete ]]; then
  rm -rf "$corpus"
  mkdir -p "$corpus"
  cp build/win64/vxpayload.exe "$corpus/setup.exe"
  total=0
  for dll in /usr/lib/x86_64-linux-gnu/wine/x86_64-windows/*.dll; do
    ((total >= 120 << 20)) && break
    cp "$dll" "$corpus/"
    total=$((total + $(stat -c %s "$dll")))
  done
  touch "$corpus/.complete"
fi
corpus_bytes=$(find "$corpus" -type f ! -name .complete -printf '%s\n' | paste -sd+ | bc)
corpus_files=$(find "$corpus" -type f ! -name .complete | wc -l)

cat >"$bench/theirs.nsi" <<NSI
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
OutFile "$bench/theirs.exe"
RequestExecutionLevel user
SilentInstall silent
InstallDir "\$TEMP\\nsis-bench"
Section
  SetOutPath "\$INSTDIR"
  File /r /x .complete "$corpus/*"
SectionEnd
NSI

seconds() {  # COMMAND... -> seconds as a decimal; output in $bench/last.out
  local start end
  sync
  start=$(date +%s%N)
  "$@" >"$bench/last.out" 2>&1
  end=$(date +%s%N)
  echo "$(((end - start) / 1000000))e-3"
}

# Packing, ours against makensis: both sides use every core they can.
pack_ours() { "$pack" build --stub build/win64/VarnoxInstaller.exe -o "$bench/ours.exe" --payload "$corpus" \
  --program setup.exe --compress lzma; }
pack_theirs() { makensis -V1 "$bench/theirs.nsi"; }
pack_pairs=$((pairs < 3 ? pairs : 3))
pack_ratio=()
pack_times=()
for ((i = 0; i < pack_pairs; i++)); do
  ours=$(seconds pack_ours)
  theirs=$(seconds pack_theirs)
  pack_ratio+=("$(ratio "$theirs" "$ours")")
  pack_times+=("$ours/$theirs")
done
ours_size=$(stat -c %s "$bench/ours.exe")
theirs_size=$(stat -c %s "$bench/theirs.exe")

start_bench_wine "$bench/wine"
run_windows() { VXRUN_COMMAND_LINE=$1 "$WINE64" build/win64/vxrun.exe; }
extract_ours() {
  rm -rf "$bench/out-ours" && mkdir -p "$bench/out-ours"
  seconds run_windows "\"$(winpath "$bench/ours.exe")\" /IAgreeToTheEULA /dontrun /keep temp $(winpath "$bench/out-ours")"
}
extract_theirs() {
  rm -rf "$bench/out-theirs"
  seconds run_windows "\"$(winpath "$bench/theirs.exe")\" /S /D=$(winpath "$bench/out-theirs")"
}
same_files() {  # FOLDER: holds every corpus file, byte for byte
  local file
  for file in "$corpus"/*; do cmp -s "$file" "$1/${file##*/}" || return 1; done
}
extract_ratio=()
extract_times=()
# A first round is not counted.
for ((i = -1; i < pairs; i++)); do
  ours=$(extract_ours)
  grep -q "exit=0x00000000" "$bench/last.out" || { echo "our extraction failed:"; cat "$bench/last.out"; exit 1; }
  same_files "$bench/out-ours"/{*} || { echo "our extraction differs from the corpus"; exit 1; }
  theirs=$(extract_theirs)
  same_files "$bench/out-theirs" || { echo "their extraction differs from the corpus"; exit 1; }
  ((i < 0)) && continue
  extract_ratio+=("$(ratio "$theirs" "$ours")")
  extract_times+=("$ours/$theirs")
done

stub_bytes=$(stub_code_and_data)

printf '\n%s files, %s bytes of PE DLLs\n' "$corpus_files" "$corpus_bytes"
printf '%-74s %10s %10s\n' "what (medians; $pairs extraction pairs, $pack_pairs packing pairs)" "measured" "target"
printf '%-74s %9sx %10s\n' "our compressed installer's size / the solid-LZMA script installer's" \
  "$(ratio "$ours_size" "$theirs_size")" "<= 1.02x"
printf '%-74s %10s\n' "  sizes, bytes: ours / theirs" "$ours_size / $theirs_size"
printf '%-74s %9sx %10s\n' "whole silent extraction, ours against theirs (speed)" "$(median "${extract_ratio[@]}")" ">= 1.5x"
printf '%-74s %9sx %10s\n' "packing, ours against makensis (speed)" "$(median "${pack_ratio[@]}")" ">= 1.5x"
printf '%-74s %7s KB %10s\n' "i686 stub: code and data (all sections but .rsrc and .reloc)" "$((stub_bytes / 1024))" "<= 132 KB"
printf '\nseconds, each pair: extraction ours/theirs %s; packing ours/theirs %s\n' "${extract_times[*]}" "${pack_times[*]}"
