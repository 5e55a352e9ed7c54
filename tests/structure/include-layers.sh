#!/usr/bin/env bash
# Includes run one way: from a folder to those listed after it, never to
# one listed before it. The installer's folders and the packer's rooms are
# each listed from the top floor down; the packer may also use the
# installer's shared formats and ground floor (payload, platform, toolkit,
# res), and the installer nothing of the packer. Prints every include that
# runs the wrong way and fails when there is one.
set -euo pipefail
cd "${1:-$(dirname "$0")/../..}"

installer=(app ui report launch checks payload cmdline log platform res toolkit)
packer=(main commands inspect project settings languages resources pe codecs progress base platform)
packer_may_use=(payload platform toolkit res)

declare -A installer_floor packer_floor
for i in "${!installer[@]}"; do installer_floor[${installer[$i]}]=$i; done
for i in "${!packer[@]}"; do packer_floor[${packer[$i]}]=$i; done

wrong=0
report() {
  echo "$1: includes $2 ($3)"
  wrong=1
}

for folder in "${installer[@]}"; do
  while IFS=: read -r file _ included; do
    target=${included%%/*}
    if [[ $target == tools ]]; then
      report "$file" "$included" "the installer never uses the packer"
    elif [[ -n ${installer_floor[$target]+set} ]] && ((installer_floor[$target] < installer_floor[$folder])); then
      report "$file" "$included" "$target is above $folder"
    fi
  done < <(grep -rHo --include='*.h' --include='*.cpp' --include='*.rc' '^#include "[^"]*"' "$folder" |
           sed 's/:#include "\(.*\)"$/:x:\1/')
done

for room in "${packer[@]}"; do
  [[ -d tools/pack/$room ]] || continue
  while IFS=: read -r file _ included; do
    if [[ $included == tools/pack/* ]]; then
      rest=${included#tools/pack/}
      target=${rest%%/*}
      if [[ -z ${packer_floor[$target]+set} ]]; then
        report "$file" "$included" "tools/pack/$target is no room of the packer"
      elif ((packer_floor[$target] < packer_floor[$room])); then
        report "$file" "$included" "$target is above $room"
      fi
    elif [[ $included == */* ]]; then
      target=${included%%/*}
      allowed=0
      for shared in "${packer_may_use[@]}"; do [[ $target == "$shared" ]] && allowed=1; done
      ((allowed)) || report "$file" "$included" "the packer uses only the installer's shared layers"
    fi
  done < <(grep -rHo --include='*.h' --include='*.cpp' '^#include "[^"]*"' "tools/pack/$room" |
           sed 's/:#include "\(.*\)"$/:x:\1/')
done

# Every file of the packer is in a room.
while read -r file; do
  report "$file" "-" "a file of the packer outside its rooms"
done < <(find tools/pack -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' \))

exit $wrong
