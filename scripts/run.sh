#!/usr/bin/env bash
# The main job: build, run the installer under Wine with a log (in an
# X display of its own), then show the log and the full 32-bit exit code.
# Arguments after the script name are passed to the installer, e.g.
#   scripts/run.sh /IAgreeToTheEULA extra
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh >/dev/null

state=build/run/wine
out=build/run
mkdir -p "$out"
tests/e2e/wine-session.sh start "$state"
trap 'tests/e2e/wine-session.sh stop "$state"' EXIT
set -a
. "$state/env"
set +a
export WINEDEBUG=-all LC_ALL=C.UTF-8

winpath() { echo "Z:$(realpath -m "$1" | tr / '\\')"; }
log=$out/installer.log
rm -f "$log"
export VXRUN_COMMAND_LINE="\"$(winpath build/win64/VarnoxInstaller.exe)\" log \"$(winpath "$log")\" $*"
echo "Running: $VXRUN_COMMAND_LINE"
"$WINE64" build/win64/vxrun.exe >"$out/runner.txt" 2>&1 </dev/null || true

echo "---- log ($log) ----"
if [[ -f $log ]]; then tr -d '\r' <"$log"; else echo "(no log file was written)"; fi
echo "---- exit code ----"
sed -n 's/^exit=//p; s/^timeout$/the installer did not end in time/p; s/^start-failed=/could not start, error /p' "$out/runner.txt"
