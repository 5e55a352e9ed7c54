#!/bin/sh
# Runs a link with SOURCE_DATE_EPOCH taken from the file STAMP (when it holds
# a value), which the linker writes as the PE time stamp instead of the time
# of linking: the same commit then links to the same bytes.
#   link-at-source-date.sh STAMP LINK-COMMAND...
stamp=$1
shift
epoch=$(cat "$stamp" 2>/dev/null || true)
if [ -n "$epoch" ]; then
  SOURCE_DATE_EPOCH=$epoch
  export SOURCE_DATE_EPOCH
fi
exec "$@"
