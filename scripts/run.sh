#!/usr/bin/env bash
# The main job: build, pack a payload folder into an installer with
# varnox-pack, run the installer under Wine (in an X display of its own)
# with a log, take a screenshot while the payload's window is up, and show
# the log, the screenshot's path and the installer's full 32-bit exit code.
#
#   scripts/run.sh [--payload DIR [--program NAME] --product-name NAME
#                  --help-url URL|none] [--] [installer arguments]
#
# Without --payload the sample payload (samples/payload) is packed as the
# sample product (Quelby, with its help page), and the installer is given
# "/autofinish" so that the sample closes by itself. A payload of your own
# names its product and its help page (or none), as every build does.
set -euo pipefail
cd "$(dirname "$0")/.."

payload=""
program=""
product=""
help_url=""
while (($#)); do
  case $1 in
    --payload) payload=$(realpath "$2"); shift 2 ;;
    --program) program=$2; shift 2 ;;
    --product-name) product=$2; shift 2 ;;
    --help-url) help_url=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done

if [[ -n $payload && ( -z $product || -z $help_url ) ]]; then
  echo "run.sh: --payload needs --product-name NAME and --help-url URL (or --help-url none)" >&2
  exit 2
fi

out=build/run
state=$out/wine
mkdir -p "$out"

# A line for each step, so that a fresh machine's first run (minutes of
# installing and building) is not silent; the build's own output goes to a
# log, shown when it fails.
step() { echo "run: $*"; }
step "checking the packages it needs (scripts/setup.sh installs what is missing)"
scripts/setup.sh
step "building (its output: $out/build.log)"
if ! scripts/build.sh 2>&1 | tee "$out/build.log" | sed -un 's/^build: \(.*\)/run: building the \1 preset/p'; then
  tail -n 40 "$out/build.log" >&2
  echo "run: the build failed; all of it is in $out/build.log" >&2
  exit 1
fi
if [[ -z $payload ]]; then
  payload=$out/sample-payload
  rm -rf "$payload"
  mkdir -p "$payload"
  cp -r samples/payload/files/. "$payload/"
  cp build/win64/QuelbySetup.exe "$payload/"
  program=QuelbySetup.exe
  program_type=x64  # the sample's program is the x86_64 build
  product=Quelby
  help_url=https://www.varnox.example/Installer/Help
  (($#)) || set -- /autofinish
fi

# The Wine prefix stands for the machine the installer is deployed to: .NET
# Framework 4.8 in both registry views. The session also keeps a throwaway
# signing certificate (made once) in $state/signing.
step "starting Wine (the first time it makes its prefix, which takes a while)"
tests/e2e/wine-session.sh start "$state"
trap 'tests/e2e/wine-session.sh stop "$state"' EXIT
set -a
. "$state/env"
set +a
export WINEDEBUG=-all LC_ALL=C.UTF-8
# Without address-space randomization, as the tests run Wine's programs
# (tests/e2e/wine_harness.cpp): a randomized heap now and then covers
# Windows' shared user data, and Wine ends the program before it runs.
wine64() { setarch -R "$WINE64" "$@"; }

installer=$out/Installer.exe
pack=(build/release/varnox-pack build --stub build/win64/VarnoxInstaller.exe -o "$out/unsigned.exe" --payload "$payload"
  --product-name "$product" --help-url "$help_url")
[[ -n $program ]] && pack+=(--program "$program")
[[ -n ${program_type:-} ]] && pack+=(--program-type "$program_type")
step "packing $payload"
"${pack[@]}"
# Signed, as an installer is shipped: an unsigned one stops at its own
# signature check when it is to run its payload unattended.
rm -f "$installer"
osslsigncode sign -certs "$VARNOX_SIGNING/cert.pem" -key "$VARNOX_SIGNING/key.pem" \
  -in "$out/unsigned.exe" -out "$installer" >/dev/null
echo "Packed $payload into $installer and signed it (throwaway certificate $VARNOX_SIGNING/cert.pem)"

winpath() { echo "Z:$(realpath -m "$1" | tr / '\\')"; }
log=$out/installer.log
screenshot=$out/screenshot.png
pid_file=$out/installer.pid
rm -f "$log" "$screenshot" "$out/runner.txt" "$pid_file"
export VXRUN_COMMAND_LINE="\"$(winpath "$installer")\" log \"$(winpath "$log")\" $*"
export VXRUN_TIMEOUT_MS=120000
export VXRUN_PID_FILE=$(winpath "$pid_file")
echo "Running: $VXRUN_COMMAND_LINE"
wine64 build/win64/vxrun.exe >"$out/runner.txt" 2>&1 </dev/null &
runner=$!

# Polls a command until it succeeds, for at most SECONDS, while the
# installer runs: wait_for SECONDS COMMAND...
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    kill -0 "$runner" 2>/dev/null && ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}
launched() { grep -q "RunProgram program" "$log" 2>/dev/null; }
installer_pid() { tr -dc '0-9' <"$pid_file" 2>/dev/null; }
# The title of a visible window of a process the installer started (the
# payload's), not of the installer's own: its splash has a window too.
payload_title=""
payload_window_up() {
  local found
  found=$(wine64 build/win64/vxres.exe windows "$(installer_pid)" 2>/dev/null </dev/null | tr -d '\r' |
    awk -v installer="$(installer_pid)" '$1 != installer && $2 == 1 { sub(/^[0-9]+ 1 ?/, ""); print "up:" $0; exit }')
  payload_title=${found#up:}
  [[ -n $found ]]
}
# The splash goes as soon as the payload's window is up.
splash_gone() {
  [[ -z $(wine64 build/win64/vxgui.exe visible "$(installer_pid)" 2>/dev/null </dev/null | tr -d '\r') ]]
}

step "waiting for the payload's window, for the screenshot"
# The log is closed while the payload runs: its launch line is the cue; then
# the payload's own window, which the screenshot is of, once the splash has
# gone from over it and the window's thread has drawn it.
if wait_for 60 launched && wait_for 60 payload_window_up && wait_for 60 splash_gone &&
  wine64 build/win64/vxgui.exe wait "$(installer_pid)" "$payload_title" 30000 >/dev/null 2>&1 </dev/null; then
  step "taking the screenshot"
  import -display "$DISPLAY" -window root "$screenshot" 2>/dev/null || true
fi
step "waiting for the installer to end"
wait "$runner" || true

echo "---- log ($log) ----"
if [[ -f $log ]]; then tr -d '\r' <"$log"; else echo "(no log file was written)"; fi
echo "---- screenshot ----"
if [[ -f $screenshot ]]; then echo "$screenshot"; else echo "(none: the installer ended before a window came up)"; fi
echo "---- exit code ----"
sed -n 's/^exit=//p; s/^timeout$/the installer did not end in time/p; s/^start-failed=/could not start, error /p' "$out/runner.txt"
