#!/usr/bin/env bash
# The installed varnox-pack, as an author gets it: installed with cmake
# --install into a scratch prefix, and from the Debian package that CPack
# makes. Each, started from an unrelated folder, packs the sample payload
# without --stub, taking the i686 stub by default and the x86_64 one with
# --arch x64.
#   installed-layout.sh BUILD_DIR SCRATCH_DIR
set -euo pipefail
build=$(realpath "$1")
scratch=$(realpath -m "$2")
source=$(realpath "$(dirname "$0")/../..")

rm -rf "$scratch"
mkdir -p "$scratch/payload" "$scratch/elsewhere"
cp -r "$source/samples/payload/files/." "$scratch/payload/"
cp "$source/build/win64/QuelbySetup.exe" "$scratch/payload/"

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# Packs with the tool under PREFIX and checks which stub it took.
check_prefix() {
  local prefix=$1 what=$2
  [[ -x $prefix/bin/varnox-pack ]] || fail "$what: no bin/varnox-pack"
  for arch in x86 x64; do
    [[ -f $prefix/share/varnox-pack/stubs/$arch/VarnoxInstaller.exe ]] || fail "$what: no $arch stub"
  done
  (
    cd "$scratch/elsewhere"
    "$prefix/bin/varnox-pack" build -o default.exe --payload ../payload --program QuelbySetup.exe
    "$prefix/bin/varnox-pack" build --arch x64 -o x64.exe --payload ../payload --program QuelbySetup.exe
    "$prefix/bin/varnox-pack" inspect default.exe | head -1 | grep -q "i386 (PE32)" || fail "$what: default stub is not i686"
    "$prefix/bin/varnox-pack" inspect x64.exe | head -1 | grep -q "x86-64 (PE32+)" || fail "$what: --arch x64 stub is not x86_64"
    "$prefix/bin/varnox-pack" inspect x64.exe | grep -q "QuelbySetup.exe (resource 102)" || fail "$what: program missing"
    rm -f default.exe x64.exe
  ) || exit 1
  echo "$what: packs without --stub (x86 by default, x64 with --arch x64)"
}

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
check_prefix "$scratch/prefix" "cmake --install"

(cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/deb" >/dev/null)
package=$(ls "$scratch"/deb/varnox-pack_*.deb)
dpkg-deb --info "$package" | grep -q "Package: varnox-pack" || fail "the package is not named varnox-pack"
dpkg-deb --contents "$package" | grep -q "./usr/share/varnox-pack/stubs/x86/VarnoxInstaller.exe" ||
  fail "the package lacks the i686 stub"
dpkg-deb --extract "$package" "$scratch/unpacked"
check_prefix "$scratch/unpacked/usr" "cpack -G DEB"
