#!/usr/bin/env bash
# varnox-pack's bash completion loads in a plain bash and completes what an
# author types: commands, options, named choices, files and folders, and the
# shipped translations' tags from beside the tool.
#   completion.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
script=$(realpath "$1/tools/pack/dist/varnox-pack.bash")
tool=$(realpath "$2/varnox-pack")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/files/folder" "$scratch/bin"
touch "$scratch/files/setup.json"
# The tool by another name on the PATH: the tags are found beside the tool
# itself, as it finds them (here, its build tree's copies of the shipped ones).
ln -s "$tool" "$scratch/bin/varnox-pack"
shipped=$(cd "$1/res/languages" && ls -- *.json | sed 's/\.json$//' | sort | tr '\n' ' ')

# Completes WORDS... (the last being the one under the cursor) and prints
# the candidates, sorted, on one line.
complete_words() {
  (cd "$scratch/files" && PATH="$scratch/bin:$PATH" bash -c '
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _varnox_pack; printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' - "$script" "$@")
}

failed=0
expect() {
  local want=$1
  shift
  local got
  got=$(complete_words "$@")
  if [[ ${got% } != "$want" ]]; then
    echo "FAILED: completing [$*] gives [${got% }], not [$want]" >&2
    failed=1
  fi
}

expect "build" varnox-pack b
expect "verify-stub" varnox-pack v
expect "--quiet" varnox-pack --q
expect "--verbose" varnox-pack -q build --verb
expect "--payload-only" varnox-pack extract --pay
expect "x64 x86" varnox-pack build --arch ""
expect "lzma none" varnox-pack build --compress ""
expect "${shipped% }" varnox-pack build --language ""
expect "pt-BR pt-PT" varnox-pack build --language pt
expect "de=setup.json" varnox-pack build --language de=s
expect "folder" varnox-pack build --payload f
expect "setup.json" varnox-pack build --config s
expect "folder" varnox-pack extract x.exe -o f
expect "inspect" varnox-pack help in
# Nothing to offer where the value is the author's own text.
expect "" varnox-pack build --product-name ""
((failed == 0)) && echo "the completion completes commands, options, choices, files and language tags"
exit "$failed"
