#!/usr/bin/env bash
# Fails, saying what to do, when a Windows build that the end-to-end tests
# run is missing or older than its sources:
#   check-windows-builds.sh NINJA PRESET=BUILD_DIR...
set -uo pipefail

ninja=$1
shift
status=0
for entry in "$@"; do
  preset=${entry%%=*}
  dir=${entry#*=}
  if [[ ! -f $dir/build.ninja ]]; then
    echo "$dir is missing: build it with scripts/build.sh (or cmake --preset $preset && cmake --build --preset $preset)" >&2
    status=1
    continue
  fi
  # A dry run lists whatever is out of date, a reconfiguration included.
  pending=$("$ninja" -C "$dir" -n 2>&1)
  if ! grep -q "no work to do" <<<"$pending"; then
    echo "$dir is older than its sources: rebuild it with scripts/build.sh (or cmake --build --preset $preset)" >&2
    grep -m 5 '^\[' <<<"$pending" | sed 's/^/  pending: /' >&2
    status=1
  fi
done
[[ $status -eq 0 ]] && echo "Windows builds are up to date: $*"
exit $status
