#!/usr/bin/env bash
# The same commit gives the same bytes: the i686 installer stub built a
# second time, in a folder of its own, is the one in build/win32 byte for
# byte, and two Debian packages made from one build a while apart are the
# same file. A difference names its offset and the header field or section
# (as varnox-pack verify-stub names them), or the package member and file.
#   same-bytes.sh BUILD_DIR SCRATCH_DIR
set -euo pipefail
build=$(realpath "$1")
scratch=$(realpath -m "$2")
source=$(realpath "$(dirname "$0")/../..")

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# Fails, naming the first difference, unless the PE files A and B are equal.
same_image() {
  local a=$1 b=$2 what=$3 first verdict where
  cmp -s "$a" "$b" && return
  [[ $(stat -c %s "$a") == $(stat -c %s "$b") ]] || fail "$what: $(stat -c %s "$a") bytes against $(stat -c %s "$b")"
  first=$(cmp "$a" "$b" | sed -E 's/.*byte ([0-9]+).*/\1/' || true)
  first=$((first - 1))
  # verify-stub names the header field, section or resource; it passes over
  # what a build and signing may change (the checksum).
  verdict=$("$build/varnox-pack" verify-stub "$b" --stub "$a" || true)
  where="a header field a build or signing sets"
  [[ $verdict == *"first differ in "* ]] && where=${verdict#*first differ in }
  fail "$what differs first at offset $(printf '0x%x' "$first"); of what a build keeps, first in $where"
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
