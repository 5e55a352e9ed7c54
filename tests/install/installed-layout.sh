#!/usr/bin/env bash
# The installed varnox-pack, as an author gets it: installed with cmake
# --install into a scratch prefix, and from the Debian package that CPack
# makes. Each, started from an unrelated folder, packs the sample payload
# without --stub, taking the i686 stub by default and the x86_64 one with
# --arch x64; and the sample project file builds the sample installer.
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
    local named=(--product-name Quelby --help-url none)
    "$prefix/bin/varnox-pack" build -o default.exe --payload ../payload --program QuelbySetup.exe "${named[@]}"
    "$prefix/bin/varnox-pack" build --arch x64 -o x64.exe --payload ../payload --program QuelbySetup.exe "${named[@]}"
    # Whole outputs first: a reader that stops early would break the pipe.
    local default x64
    default=$("$prefix/bin/varnox-pack" inspect default.exe)
    x64=$("$prefix/bin/varnox-pack" inspect x64.exe)
    [[ $default == *"default.exe: i386 (PE32)"* ]] || fail "$what: default stub is not i686"
    [[ $x64 == *"x64.exe: x86-64 (PE32+)"* ]] || fail "$what: --arch x64 stub is not x86_64"
    [[ $x64 == *"QuelbySetup.exe (resource 102)"* ]] || fail "$what: program missing"
    # Checked against the installed stub of each one's architecture.
    "$prefix/bin/varnox-pack" verify-stub default.exe >/dev/null || fail "$what: verify-stub refused default.exe"
    "$prefix/bin/varnox-pack" verify-stub x64.exe >/dev/null || fail "$what: verify-stub refused x64.exe"
    # What an author reads and the shell uses, beside the tool.
    [[ -f $prefix/share/man/man1/varnox-pack.1 ]] || fail "$what: no man page"
    [[ -f $prefix/share/bash-completion/completions/varnox-pack ]] || fail "$what: no bash completion"
    [[ -f $prefix/share/varnox-pack/varnox-project.schema.json ]] || fail "$what: no project file schema"
    # The completion finds the shipped tags beside the installed tool.
    local tags
    tags=$(PATH="$prefix/bin:$PATH" bash -c 'source "$1"; COMP_WORDS=(varnox-pack build --language de); COMP_CWORD=3
      _varnox_pack; echo "${COMPREPLY[*]}"' - "$prefix/share/bash-completion/completions/varnox-pack")
    [[ $tags == de ]] || fail "$what: the completion of --language de is \"$tags\", not de"
    # The shipped translations, found beside the tool as the stubs are.
    [[ -f $prefix/share/varnox-pack/languages/README.md ]] || fail "$what: no languages/README.md"
    "$prefix/bin/varnox-pack" build -o german.exe --payload ../payload --program QuelbySetup.exe \
      --language de --default-language de "${named[@]}"
    local german
    german=$("$prefix/bin/varnox-pack" inspect german.exe --json)
    [[ $german == *'"defaultLanguage": "de"'* && $german == *'"text": "Abbrechen"'* ]] ||
      fail "$what: --language de did not pack the shipped German texts"
    "$prefix/bin/varnox-pack" verify-stub german.exe >/dev/null || fail "$what: verify-stub refused german.exe"
    rm -f german.exe
    "$prefix/bin/varnox-pack" build --config "$source/samples/installer.json" -o sample.exe
    local sample
    sample=$("$prefix/bin/varnox-pack" inspect sample.exe --json)
    [[ $sample == *'"productName": "Quelby"'* && $sample == *'"program": "QuelbySetup.exe"'* ]] ||
      fail "$what: the sample project did not build the sample installer"
    rm -f default.exe x64.exe sample.exe
  ) || exit 1
  echo "$what: packs without --stub (x86 by default, x64 with --arch x64)"
}

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
check_prefix "$scratch/prefix" "cmake --install"

(cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/deb" >/dev/null)
package=$(ls "$scratch"/deb/varnox-pack_*.deb)
info=$(dpkg-deb --info "$package")
contents=$(dpkg-deb --contents "$package")
[[ $info == *"Package: varnox-pack"* ]] || fail "the package is not named varnox-pack"
[[ $contents == *"./usr/share/varnox-pack/stubs/x86/VarnoxInstaller.exe"* ]] || fail "the package lacks the i686 stub"
[[ $contents == *"./usr/share/man/man1/varnox-pack.1"* ]] || fail "the package lacks the man page"
[[ $contents == *"./usr/share/bash-completion/completions/varnox-pack"* ]] || fail "the package lacks the completion"
dpkg-deb --extract "$package" "$scratch/unpacked"
check_prefix "$scratch/unpacked/usr" "cpack -G DEB"
