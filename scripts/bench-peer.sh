#!/usr/bin/env bash
# Compressed and stored payloads against the best script installer and
# against copying, measured side by side on this machine in one run:
#   the DLL corpus: Wine's own x86_64 PE DLLs
#     (/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/*.dll) in name order
#     until 127 MB;
#   the mixed payload: the same DLLs until 46 MB, 7 MB of generated XML and
#     4 MB of random bytes;
# each packed by varnox-pack build --compress lzma on the x86_64 stub and by
# Debian's makensis (Target amd64-unicode, SetCompressor /SOLID lzma); both
# installers' sizes, the packing times and a whole silent extraction of
# each under one 64-bit Wine session (ours /IAgreeToTheEULA /dontrun /keep,
# theirs /S into a folder), as medians over alternating pairs; then an
# installer built without compression holding 256 MB in 30 files, extracted
# against a CopyFileW of the same files; and a signed installer of one small
# file from its start to its first extracted byte, against a GUI copier from
# its start to its first copied byte. Every row is a ratio against its
# peer. A benchmark, not a test: it never fails on a number.
#   scripts/bench-peer.sh [--cores 2] [PAIRS]      (3 pairs by default)
# --cores N runs both sides of every row on the first N cores alone
# (taskset -c 0..N-1). Installs nsis, which nothing else needs.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/bench-lib.sh
cores=""
if [[ ${1:-} == --cores ]]; then
  cores=$2
  shift 2
fi
pairs=${1:-3}
pin=()
[[ -n $cores ]] && pin=(taskset -c "0-$((cores - 1))")

scripts/setup.sh >/dev/null
scripts/build.sh >/dev/null
if ! command -v makensis >/dev/null; then
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends nsis >/dev/null
fi

bench=$(realpath -m build/bench/peer)
pack=build/release/varnox-pack
mkdir -p "$bench"

# The corpora, made once and kept; the test payload is each one's program.
add_dlls() {  # FOLDER MEGABYTES
  local total=0 dll
  for dll in /usr/lib/x86_64-linux-gnu/wine/x86_64-windows/*.dll; do
    ((total >= $2 << 20)) && break
    cp "$dll" "$1/"
    total=$((total + $(stat -c %s "$dll")))
  done
}
make_corpus() {  # NAME DLL_MEGABYTES WITH_XML_AND_NOISE
  local folder=$bench/$1
  [[ -f $folder/.complete ]] && return
  rm -rf "$folder"
  mkdir -p "$folder"
  cp build/win64/vxpayload.exe "$folder/setup.exe"
  add_dlls "$folder" "$2"
  if [[ $3 == yes ]]; then
    # An installer's catalogue: elements of a few kinds, attributes and
    # identifiers from a fixed pseudo-random sequence.
    awk -v bytes=$((7 << 20)) 'BEGIN {
      srand(7)
      split("product component file registry shortcut feature condition property dialog control action", tag, " ")
      split("Id Name Source Directory KeyPath Guid Version Language Value Type", attr, " ")
      print "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<catalogue>"
      for (n = 0; n < bytes; n += length(line) + 1) {
        t = tag[int(rand() * 11) + 1]
        line = "  <" t
        for (k = 0; k < 3; ++k) line = line sprintf(" %s=\"%s_%05d\"", attr[int(rand() * 10) + 1], t, int(rand() * 50000))
        line = line sprintf(">%08X-%04X</%s>", int(rand() * 4294967295), int(rand() * 65535), t)
        print line
      }
      print "</catalogue>"
    }' >"$folder/catalogue.xml"
    head -c $((4 << 20)) /dev/urandom >"$folder/media.bin"
  fi
  touch "$folder/.complete"
}
make_corpus dlls 127 no
make_corpus mixed 46 yes
make_stored() {
  local folder=$bench/stored i
  [[ -f $folder/.complete ]] && return
  rm -rf "$folder"
  mkdir -p "$folder"
  cp build/win64/vxpayload.exe "$folder/setup.exe"
  for i in $(seq -w 1 29); do head -c $(((256 << 20) / 29)) /dev/urandom >"$folder/data$i.bin"; done
  touch "$folder/.complete"
}
make_stored

bytes_of() { find "$1" -type f ! -name .complete -printf '%s\n' | paste -sd+ | bc; }

nsis_script() {  # CORPUS
  cat >"$bench/$1.nsi" <<NSI
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
OutFile "$bench/theirs-$1.exe"
RequestExecutionLevel user
SilentInstall silent
InstallDir "\$TEMP\\nsis-bench"
Section
  SetOutPath "\$INSTDIR"
  File /r /x .complete "$bench/$1/*"
SectionEnd
NSI
}

seconds() {  # COMMAND... -> seconds as a decimal; output in $bench/last.out
  local start end
  sync
  start=$(date +%s%N)
  "$@" >"$bench/last.out" 2>&1
  end=$(date +%s%N)
  echo "$(((end - start) / 1000000))e-3"
}

pack_ours() { "${pin[@]}" "$pack" build --stub build/win64/VarnoxInstaller.exe -o "$bench/ours-$1.exe" --payload "$bench/$1" \
  --program setup.exe --program-type x64 --product-name Bench --help-url none --compress lzma; }
pack_theirs() { "${pin[@]}" makensis -V1 "$bench/$1.nsi"; }

declare -A pack_ratio pack_times size_ratio sizes extract_ratio extract_times
for corpus in dlls mixed; do
  nsis_script "$corpus"
  ratios=()
  times=()
  for ((i = 0; i < pairs; i++)); do
    ours=$(seconds pack_ours "$corpus")
    theirs=$(seconds pack_theirs "$corpus")
    ratios+=("$(ratio "$theirs" "$ours")")
    times+=("$ours/$theirs")
  done
  pack_ratio[$corpus]=$(median "${ratios[@]}")
  pack_times[$corpus]="${times[*]}"
  ours_size=$(stat -c %s "$bench/ours-$corpus.exe")
  theirs_size=$(stat -c %s "$bench/theirs-$corpus.exe")
  size_ratio[$corpus]=$(ratio "$ours_size" "$theirs_size")
  sizes[$corpus]="$ours_size / $theirs_size"
done
"$pack" build --stub build/win64/VarnoxInstaller.exe -o "$bench/stored.exe" --payload "$bench/stored" \
  --program setup.exe --program-type x64 --product-name Bench --help-url none >/dev/null

start_bench_wine "$bench/wine"
# The desktop runs all along, as on the machine a user starts an installer on.
"$WINE64" notepad.exe >/dev/null 2>&1 </dev/null &
for _ in $(seq 1 100); do
  pgrep -f 'explorer.exe /desktop' >/dev/null && break
  sleep 0.1
done
run_windows() { VXRUN_COMMAND_LINE=$1 "${pin[@]}" "$WINE64" build/win64/vxrun.exe; }
extract_ours() {  # CORPUS
  rm -rf "$bench/out-ours" && mkdir -p "$bench/out-ours"
  seconds run_windows "\"$(winpath "$bench/ours-$1.exe")\" /IAgreeToTheEULA /dontrun /keep temp $(winpath "$bench/out-ours")"
}
extract_theirs() {  # CORPUS
  rm -rf "$bench/out-theirs"
  seconds run_windows "\"$(winpath "$bench/theirs-$1.exe")\" /S /D=$(winpath "$bench/out-theirs")"
}
same_files() {  # CORPUS FOLDER: the folder holds every file of the corpus, byte for byte
  local file
  for file in "$bench/$1"/*; do cmp -s "$file" "$2/${file##*/}" || return 1; done
}
succeeded() {  # WHAT
  grep -q "exit=0x00000000" "$bench/last.out" || { echo "$1 failed:"; cat "$bench/last.out"; exit 1; }
}
for corpus in dlls mixed; do
  ratios=()
  times=()
  # A first round is not counted.
  for ((i = -1; i < pairs; i++)); do
    ours=$(extract_ours "$corpus")
    succeeded "our extraction"
    same_files "$corpus" "$bench/out-ours"/{*} || { echo "our extraction differs from the corpus"; exit 1; }
    theirs=$(extract_theirs "$corpus")
    same_files "$corpus" "$bench/out-theirs" || { echo "their extraction differs from the corpus"; exit 1; }
    ((i < 0)) && continue
    ratios+=("$(ratio "$theirs" "$ours")")
    times+=("$ours/$theirs")
  done
  extract_ratio[$corpus]=$(median "${ratios[@]}")
  extract_times[$corpus]="${times[*]}"
done

# Stored: the installer's /dontrun /keep extraction against CopyFileW of
# the same files, each run's previous output removed just before it starts.
stored_ratio=()
stored_times=()
for ((i = -1; i < pairs; i++)); do
  rm -rf "$bench/out-stored" && mkdir -p "$bench/out-stored"
  extract=$(seconds run_windows \
    "\"$(winpath "$bench/stored.exe")\" /IAgreeToTheEULA /dontrun /keep temp $(winpath "$bench/out-stored")")
  succeeded "stored extraction"
  rm -rf "$bench/copy-stored"
  copy=$(seconds run_windows \
    "\"$(winpath "$PWD/build/win64/vxcopy.exe")\" $(winpath "$bench/stored") $(winpath "$bench/copy-stored")")
  succeeded "copying"
  ((i < 0)) && continue
  stored_ratio+=("$(ratio "$copy" "$extract")")
  stored_times+=("$extract/$copy")
done

# Start: a signed installer of one small file, from the moment it is started
# to its first extracted file's creation, against the GUI copier (bound to
# the common controls 6, as the installer is) from its start to its first
# copied file: the start-up any GUI program pays. Both are timed from the
# same clock, the file's creation time on this file system.
first_file_created() {  # FOLDER -> seconds since the epoch
  find "$1" -type f -exec stat -c '%.9W' {} + | sort -g | head -1
}
until_first_file() {  # FOLDER COMMAND... -> seconds from the start to the folder's first file
  local folder=$1 start
  shift
  sync
  start=$(date +%s.%N)
  "$@" >"$bench/last.out" 2>&1
  awk -v a="$start" -v b="$(first_file_created "$folder")" 'BEGIN {printf "%.3f", b - a}'
}
mkdir -p "$bench/start"
cp build/win64/vxpayload.exe "$bench/start/setup.exe"
"$pack" build -q --stub build/win64/VarnoxInstaller.exe -o "$bench/start-unsigned.exe" --payload "$bench/start" \
  --program setup.exe --program-type x64 --product-name Bench --help-url none >/dev/null
rm -f "$bench/start-signed.exe"
osslsigncode sign -certs "$VARNOX_SIGNING/cert.pem" -key "$VARNOX_SIGNING/key.pem" \
  -in "$bench/start-unsigned.exe" -out "$bench/start-signed.exe" >/dev/null
start_ratio=()
start_times=()
for ((i = -1; i < pairs; i++)); do
  rm -rf "$bench/out-start" && mkdir -p "$bench/out-start"
  ours=$(until_first_file "$bench/out-start" run_windows \
    "\"$(winpath "$bench/start-signed.exe")\" /IAgreeToTheEULA /dontrun /keep temp $(winpath "$bench/out-start")")
  succeeded "the signed installer's run"
  rm -rf "$bench/copy-start"
  bare=$(until_first_file "$bench/copy-start" run_windows \
    "\"$(winpath "$PWD/build/win64/vxguicopy.exe")\" $(winpath "$bench/start") $(winpath "$bench/copy-start")")
  succeeded "the GUI copier's run"
  ((i < 0)) && continue
  start_ratio+=("$(ratio "$ours" "$bare")")
  start_times+=("$ours/$bare")
done
rm -rf "$bench"/out-* "$bench/copy-stored" "$bench/copy-start"

if [[ -n $cores ]]; then
  where="$cores cores (taskset -c 0-$((cores - 1)))"
  pack_target=">= 2x"
  extract_target=">= 2.5x"
else
  where="all $(nproc) cores"
  pack_target=">= 3x"
  extract_target=">= 4x"
fi
printf '\n%s; DLL corpus %s bytes, mixed %s bytes; %s pairs\n' "$where" "$(bytes_of "$bench/dlls")" \
  "$(bytes_of "$bench/mixed")" "$pairs"
printf '%-66s %10s %10s\n' "what (medians)" "measured" "target"
row() { printf '%-66s %9sx %10s\n' "$1" "$2" "$3"; }
row "installer size, DLL corpus, ours / makensis's" "${size_ratio[dlls]}" "<= 1x"
row "silent extraction, DLL corpus, speed against makensis's" "${extract_ratio[dlls]}" "$extract_target"
row "packing, DLL corpus, speed against makensis" "${pack_ratio[dlls]}" "$pack_target"
row "packing, mixed payload, speed against makensis" "${pack_ratio[mixed]}" "$pack_target"
row "installer size, mixed payload, ours / makensis's" "${size_ratio[mixed]}" "<= 1x"
row "silent extraction, mixed payload, speed against makensis's" "${extract_ratio[mixed]}" "$extract_target"
row "stored extraction of 256 MB, speed against CopyFileW" "$(median "${stored_ratio[@]}")" ">= 0.9x"
row "signed installer, start to first extracted byte / a GUI program's" "$(median "${start_ratio[@]}")" "<= 1.5x"
printf '\nbytes, ours / theirs: DLL corpus %s; mixed %s\n' "${sizes[dlls]}" "${sizes[mixed]}"
printf 'seconds, each pair (ours/theirs): packing DLLs %s; packing mixed %s; extraction DLLs %s; extraction mixed %s; stored extraction/copy %s; start to first byte, signed installer/GUI copier %s\n' \
  "${pack_times[dlls]}" "${pack_times[mixed]}" "${extract_times[dlls]}" "${extract_times[mixed]}" "${stored_times[*]}" "${start_times[*]}"
