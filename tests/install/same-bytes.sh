#!/usr/bin/env bash
# The same commit gives the same bytes: the i686 installer stub built a
# second time, in a folder of its own, is the one in build/win32 byte for
# byte, and two Debian packages made from one build a while apart are the
# same file. A difference names its offset and the header field or section
# it falls in, or the package member and file.
#   same-bytes.sh BUILD_DIR SCRATCH_DIR
set -euo pipefail
build=$(realpath "$1")
scratch=$(realpath -m "$2")
source=$(realpath "$(dirname "$0")/../..")

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# Little-endian number of BYTES bytes at OFFSET of FILE.
number() { od -An -tu"$3" -j"$2" -N"$3" "$1" | tr -d ' '; }

# Where OFFSET falls in the PE image FILE: a header field or a section.
place() {
  local file=$1 offset=$2
  local pe coff optional table count
  pe=$(number "$file" 60 4)
  coff=$((pe + 4))
  optional=$((coff + 20))
  table=$((optional + $(number "$file" $((coff + 16)) 2)))
  count=$(number "$file" $((coff + 2)) 2)
  if ((offset < pe)); then echo "the DOS header and stub"; return; fi
  if ((offset < coff)); then echo "the PE signature"; return; fi
  if ((offset >= coff + 4 && offset < coff + 8)); then echo "the file header's TimeDateStamp"; return; fi
  if ((offset < optional)); then echo "the file header, byte $((offset - coff))"; return; fi
  if ((offset >= optional + 64 && offset < optional + 68)); then echo "the optional header's CheckSum"; return; fi
  if ((offset < table)); then echo "the optional header, byte $((offset - optional))"; return; fi
  if ((offset < table + 40 * count)); then echo "the section table, entry $(((offset - table) / 40))"; return; fi
  local i entry name raw size
  for ((i = 0; i < count; i++)); do
    entry=$((table + 40 * i))
    name=$(dd if="$file" bs=1 skip="$entry" count=8 status=none | tr -d '\0')
    size=$(number "$file" $((entry + 16)) 4)
    raw=$(number "$file" $((entry + 20)) 4)
    if ((offset >= raw && offset < raw + size)); then
      printf 'section %s, byte 0x%x\n' "$name" $((offset - raw))
      return
    fi
  done
  echo "outside every section"
}

# Fails, naming the first difference, unless the PE files A and B are equal.
same_image() {
  local a=$1 b=$2 what=$3 first
  cmp -s "$a" "$b" && return
  [[ $(stat -c %s "$a") == $(stat -c %s "$b") ]] || fail "$what: $(stat -c %s "$a") bytes against $(stat -c %s "$b")"
  first=$(cmp "$a" "$b" | sed -E 's/.*byte ([0-9]+).*/\1/' || true)
  first=$((first - 1))
  fail "$what differs first at offset $(printf '0x%x' "$first"): $(place "$a" "$first")"
}

# Fails, naming the member and the file, unless the packages A and B are equal.
same_package() {
  local a=$1 b=$2 member listing
  cmp -s "$a" "$b" && return
  rm -rf "$scratch/unpack"
  mkdir -p "$scratch/unpack/a" "$scratch/unpack/b"
  (cd "$scratch/unpack/a" && ar x "$a")
  (cd "$scratch/unpack/b" && ar x "$b")
  [[ $(ar t "$a") == $(ar t "$b") ]] || fail "the packages' members differ:"$'\n'"$(diff <(ar t "$a") <(ar t "$b"))"
  for member in $(ar t "$a"); do
    cmp -s "$scratch/unpack/a/$member" "$scratch/unpack/b/$member" && continue
    [[ $member == *.tar.* ]] || fail "package member $member differs"
    listing=$(diff <(tar tvf "$scratch/unpack/a/$member" --full-time) <(tar tvf "$scratch/unpack/b/$member" --full-time) |
      head -4) || true
    [[ -z $listing ]] || fail "package member $member lists its files differently:"$'\n'"$listing"
    fail "package member $member differs in its files' bytes or its compression"
  done
  fail "the packages differ in their archive headers"
}

rm -rf "$scratch"
mkdir -p "$scratch"

# The stub, again, elsewhere: only the commit may shape its bytes.
cmake --preset win32 -S "$source" -B "$scratch/win32" >/dev/null
cmake --build "$scratch/win32" --target VarnoxInstaller >/dev/null
same_image "$source/build/win32/VarnoxInstaller.exe" "$scratch/win32/VarnoxInstaller.exe" \
  "the i686 stub built in a second folder"
echo "the i686 stub built in a second folder is the same, byte for byte"

# Two packages of one build, made at different times.
(cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/deb1" >/dev/null)
sleep 2
(cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/deb2" >/dev/null)
same_package "$(ls "$scratch"/deb1/varnox-pack_*.deb)" "$(ls "$scratch"/deb2/varnox-pack_*.deb)"
echo "two packages of one build, made two seconds apart, are the same"
rm -rf "$scratch"
