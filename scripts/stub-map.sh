#!/usr/bin/env bash
# What the i686 stub's code and data are made of: relinks the stub as built
# (build/win32, which scripts/build.sh makes) unstripped, one section per
# function and datum, and sums the linker map's input sections by library
# (our code, libstdc++, libgcc, the mingw CRT, import stubs) and by part of
# our code (its namespace, or the LZMA decoder), then lists the largest
# functions and data. The shipped stub is not touched.
#   scripts/stub-map.sh [TOP]   (TOP: how many functions to list, 40 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
top=${1:-40}
build=build/win32
[[ -f $build/VarnoxInstaller.exe ]] || { echo "stub-map: $build/VarnoxInstaller.exe is missing: run scripts/build.sh" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The stub's own link command, run again with its output, map and symbols
# elsewhere.
link=$(cd $build && ninja -t commands VarnoxInstaller.exe | tail -n 1)
link=${link#: && }
link=${link% && :}
link=$(sed -e 's|^.*link-at-source-date\.sh [^ ]* ||' -e 's| -s | -ffunction-sections -fdata-sections |' \
  -e "s|-Map=[^ ]*|-Map=$work/stub.map|" -e "s|-o VarnoxInstaller\.exe|-o $work/stub.exe|" \
  -e 's|-Wl,--out-implib,[^ ]*||' <<<"$link")
(cd $build && eval "$link")

# One line per input section of every output section but .rsrc and .reloc
# (what scripts/bench-lib.sh's stub_code_and_data counts): size, owner,
# section name. A long section name puts its address and size on the next
# line.
awk '
  /^[.][a-zA-Z_]/ { out = $1; next }
  out == ".rsrc" || out == ".reloc" || out ~ /^[.]debug/ || out == "" { next }
  /^ [.*][^ ]*$/ { pending = $1; next }
  pending != "" && /^ +0x/ { name = pending; pending = ""; size = $2; $1 = ""; $2 = ""; file = $0; emit(); next }
  /^ [.][^ ]+ +0x[0-9a-f]+ +0x[0-9a-f]+ / { name = $1; size = $3; $1 = ""; $2 = ""; $3 = ""; file = $0; emit(); next }
  { pending = "" }
  function emit(  bytes, i) {
    bytes = 0; size = tolower(substr(size, 3))
    for (i = 1; i <= length(size); i++) bytes = bytes * 16 + index("0123456789abcdef", substr(size, i, 1)) - 1
    if (bytes == 0 || bytes >= 16777216 || file ~ /^ *(=|$)/) return
    gsub(/^ +/, "", file)
    print bytes "\t" out "\t" name "\t" file
  }' "$work/stub.map" >"$work/sections.tsv"

# The library an object comes from; for the link-time-optimised code (ours,
# with the LZMA decoder and the libstdc++ templates it instantiates) the
# part it belongs to, from the function's name.
awk -F'\t' '{print $3}' "$work/sections.tsv" | sed -E 's/^[.](text|rdata|data|bss)[$]//' |
  i686-w64-mingw32-c++filt -n >"$work/names.txt"
paste "$work/sections.tsv" "$work/names.txt" | awk -F'\t' '
  {
    bytes = $1; file = $4; name = $5
    if (file ~ /ltrans/) {
      if (name ~ /^Lzma|^Lz/) part = "LZMA decoder (LzmaDec.c)"
      else if (match(name, /varnox::[a-z_]+/)) part = "ours: " substr(name, RSTART, RLENGTH)
      else if (name ~ /^([a-z_ ]+ )?(std::|__gnu_cxx::)/ || name ~ /^__/) part = "libstdc++ templates (instantiated by us)"
      else if ($3 ~ /^[.]rdata$/) part = "ours: constants and string literals (unnamed .rdata)"
      else if ($3 ~ /^[.]idata/) part = "import tables"
      else part = "ours: other"
      lib = "ours (link-time optimised, with the LZMA decoder)"
    } else {
      part = ""
      lib = file; sub(/.*\//, "", lib); sub(/[(].*/, "", lib)
      if (lib ~ /^lib(kernel32|user32|gdi32|advapi32|shell32|shlwapi|ole32)[.]a$/) lib = "import stubs (" lib ")"
      else if (lib ~ /^(crt2u?|crtbegin|crtend|dllcrt2)[.]o$/ || lib ~ /^lib(mingw32|mingwex|moldname|msvcrt)[.]a$/) lib = "mingw CRT (" lib ")"
      else if (lib ~ /^libstdc[+][+]/) lib = "libstdc++ (" lib ")"
      else if (lib ~ /^libgcc/) lib = "libgcc (" lib ")"
      else if (lib ~ /^lib.*[.]a$/) lib = "other library (" lib ")"
      else lib = "other (" lib ")"
    }
    print bytes "\t" lib "\t" part "\t" name "\t" $2
  }' >"$work/owned.tsv"

total=$(awk -F'\t' '{s += $1} END {print s}' "$work/owned.tsv")
echo "i686 stub, code and data (every section but .rsrc and .reloc, unstripped relink): $total bytes"
echo
echo "By library:"
awk -F'\t' '{s[$2] += $1} END {for (k in s) printf "%8d  %s\n", s[k], k}' "$work/owned.tsv" | sort -rn
echo
echo "Our code by part:"
awk -F'\t' '$3 != "" {s[$3] += $1} END {for (k in s) printf "%8d  %s\n", s[k], k}' "$work/owned.tsv" | sort -rn
echo
echo "By output section:"
awk -F'\t' '{s[$5] += $1} END {for (k in s) printf "%8d  %s\n", s[k], k}' "$work/owned.tsv" | sort -rn
echo
echo "The $top largest functions and data:"
sort -t$'\t' -k1,1rn "$work/owned.tsv" | head -n "$top" |
  awk -F'\t' '{n = $4; if (length(n) > 110) n = substr(n, 1, 107) "..."; printf "%8d  %-7s %s\n", $1, $5, n}'
