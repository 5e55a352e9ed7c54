#!/usr/bin/env bash
# Installs what building and testing need on a Debian 12 machine, from
# Debian's own packages, and lets the kernel run 32-bit Wine through
# qemu-user. Quick when everything is already there.
set -euo pipefail

packages=(
  cmake ninja-build g++ libgtest-dev clang libclang-rt-14-dev nlohmann-json3-dev libcli11-dev libyaml-cpp-dev lzma-dev
  zlib1g-dev libz-mingw-w64-dev
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  wine64 wine32:i386 qemu-user-static
  xvfb xauth imagemagick osslsigncode openssl
  # Fonts with the shipped translations' glyphs, which Wine draws with:
  # Chinese, Japanese and Korean (WenQuanYi Micro Hei), Arabic (KACST), Thai
  # (Loma); Latin, Greek, Cyrillic, Hebrew and Arabic come with DejaVu too.
  fonts-wqy-microhei fonts-kacst fonts-tlwg-loma-ttf
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# 32-bit programs: this kernel cannot run i386 code itself, so i386 ELF files
# go to qemu-i386 (F: the interpreter is opened now, so it works in any
# mount namespace). Failure here is not fatal: the 32-bit smoke test then
# reports itself skipped.
binfmt=/proc/sys/fs/binfmt_misc
if [[ ! -e $binfmt/register ]]; then
  mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null || true
fi
entry=$binfmt/qemu-i386
interpreter=/usr/bin/qemu-i386-static
# An entry made by hand or by another package may name another interpreter
# or lack the F flag, which this machine needs: only then is it replaced.
if [[ -e $entry ]] && ! { grep -qx "interpreter $interpreter" "$entry" && grep -q '^flags:.*F' "$entry"; }; then
  echo -1 > "$entry" 2>/dev/null || true
fi
if [[ -e $binfmt/register && ! -e $entry ]]; then
  printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:'"$interpreter"':F' \
    > "$binfmt/register" 2>/dev/null || echo "setup: the kernel refused the qemu-i386 registration; 32-bit tests will be skipped"
fi
if [[ -e $entry ]] && ! grep -qx enabled "$entry"; then
  echo 1 > "$entry" 2>/dev/null || true
fi
exit 0
