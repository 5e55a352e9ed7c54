# bash completion for varnox-pack: its commands, each command's options,
# files and folders where an option takes one, the named choices, and the
# shipped translations' tags (found beside the tool, as it finds them).
# tests/unit/pack_documents_test.cpp holds the option lists to the tool's.

_varnox_pack_commands="build inspect extract tag verify-stub texts manifest help"
_varnox_pack_global_options="-h --help -V --version -q --quiet -v --verbose --warnings-as-errors"
_varnox_pack_build_options="--config --stub --arch -o --output --payload --program --info --compress --block-size
  --product-name --program-type --disk-mb --admin-required --dotnet --dotnet-link --help-url --set
  --dotnet-redist --dotnet-redist-release --banner --banner-2x --splash --splash-2x --icon --language --default-language --fill-missing-texts
  --strip-signature --raw-resource --raw-manifest --named-resource"
_varnox_pack_inspect_options="--json --stub"
_varnox_pack_extract_options="-o --output --payload-only --dotnet-redist --pictures"
_varnox_pack_tag_options="--info -o --output"
_varnox_pack_verify_stub_options="--stub"
_varnox_pack_texts_options="--template -o --output"
_varnox_pack_manifest_options="--winget --intune --id --package-version --url --publisher --license
  --short-description --locale -o --output"

# The tags of the shipped translations: share/varnox-pack/languages beside
# the tool's bin folder, or beside the tool in its build tree.
_varnox_pack_language_tags() {
  local tool folder file
  tool=$(command -v "${COMP_WORDS[0]}" 2>/dev/null) || return
  tool=$(readlink -f "$tool" 2>/dev/null || printf '%s' "$tool")
  for folder in "${tool%/*}/../share/varnox-pack/languages" "${tool%/*}/share/varnox-pack/languages"; do
    [[ -d $folder ]] || continue
    for file in "$folder"/*.json; do
      [[ -e $file ]] && file=${file##*/} && printf '%s\n' "${file%.json}"
    done
    return
  done
}

_varnox_pack() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
  local command="" i
  # The first word that is no option is the command: the global options
  # take no value.
  for ((i = 1; i < COMP_CWORD; i++)); do
    if [[ ${COMP_WORDS[i]} != -* ]]; then
      command=${COMP_WORDS[i]}
      break
    fi
  done
  COMPREPLY=()

  case $prev in
    --config | --stub | --info | --raw-manifest | --banner | --banner-2x | --splash | --splash-2x | --icon)
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return ;;
    --payload)
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return ;;
    -o | --output)
      if [[ $command == extract ]]; then
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      else
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      fi
      return ;;
    --arch)
      mapfile -t COMPREPLY < <(compgen -W "x86 x64" -- "$cur")
      return ;;
    --compress)
      mapfile -t COMPREPLY < <(compgen -W "none lzma" -- "$cur")
      return ;;
    --program-type)
      mapfile -t COMPREPLY < <(compgen -W "x86 x64 x32Only Any" -- "$cur")
      return ;;
    --admin-required)
      mapfile -t COMPREPLY < <(compgen -W "yes no" -- "$cur")
      return ;;
    --language | --default-language)
      if [[ $prev == --language && $cur == *=* ]]; then
        # TAG=FILE: the file after the tag.
        mapfile -t COMPREPLY < <(compgen -f -- "${cur#*=}")
        COMPREPLY=("${COMPREPLY[@]/#/${cur%%=*}=}")
      else
        mapfile -t COMPREPLY < <(compgen -W "$(_varnox_pack_language_tags)" -- "$cur")
      fi
      return ;;
    --block-size | --program | --product-name | --disk-mb | --dotnet | --dotnet-link | --help-url | --set | \
      --raw-resource | --named-resource | --id | --package-version | --url | --dotnet-redist-release | \
      --publisher | --license | --short-description | --locale)
      return ;;
  esac

  if [[ -z $command ]]; then
    if [[ $cur == -* ]]; then
      mapfile -t COMPREPLY < <(compgen -W "$_varnox_pack_global_options" -- "$cur")
    else
      mapfile -t COMPREPLY < <(compgen -W "$_varnox_pack_commands" -- "$cur")
    fi
    return
  fi
  if [[ $command == help ]]; then
    mapfile -t COMPREPLY < <(compgen -W "${_varnox_pack_commands% help}" -- "$cur")
    return
  fi
  if [[ $cur == -* ]]; then
    local options="_varnox_pack_${command//-/_}_options"
    mapfile -t COMPREPLY < <(compgen -W "${!options} $_varnox_pack_global_options" -- "$cur")
    return
  fi
  # The installer that inspect, extract, tag, verify-stub and manifest read.
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

complete -F _varnox_pack varnox-pack
