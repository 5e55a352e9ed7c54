#!/usr/bin/env bash
# varnox-pack's man page is well-formed roff: groff formats it with every
# warning on and says nothing, and man shows its sections.
#   man-page.sh SOURCE_DIR
set -euo pipefail
page=$1/tools/pack/dist/varnox-pack.1
warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
if [[ -n $warnings ]]; then
  echo "FAILED: groff warns about $page:" >&2
  echo "$warnings" >&2
  exit 1
fi
shown=$(MANWIDTH=80 man -l "$page" 2>&1)
for section in NAME SYNOPSIS DESCRIPTION COMMANDS OPTIONS "EXIT STATUS" FILES; do
  grep -qx "$section" <<<"$shown" || { echo "FAILED: man -l shows no $section section" >&2; exit 1; }
done
echo "the man page formats without warnings"
