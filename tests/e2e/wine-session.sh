#!/usr/bin/env bash
# Starts or stops the Wine session that the end-to-end tests share:
#   wine-session.sh start STATE_DIR   fresh prefix, X display, persistent wineserver
#   wine-session.sh stop STATE_DIR
# The prefix is copied from a template made once per checkout (making one
# takes minutes when 32-bit Wine is installed); every test run gets a fresh copy.
# STATE_DIR/env receives the variables the tests need; STATE_DIR/scratch is
# the tests' own scratch folder, emptied at every start.
#
# The prefix stands for the machine an installer is deployed to: it has .NET
# Framework 4.8 (tests/e2e/machines/dotnet48.reg) in both registry views.
# STATE_DIR/signing holds a throwaway certificate to sign installers with.
set -euo pipefail

here=$(realpath "$(dirname "$0")")
action=$1
state=$(realpath -m "$2")
loader64=/usr/lib/wine/wine64
# Shared by every session of this checkout (the tests' and the main job's).
template=${VARNOX_WINE_TEMPLATE:-$(realpath -m "$(dirname "$0")/../../build/wine-template")}
prefix=$state/prefix

export WINEDEBUG=-all
export LC_ALL=C.UTF-8  # always present; Wine then uses ANSI code page 1252

# Wine's programs start without address-space randomization, as the tests
# start theirs (wine_harness.cpp): a randomized heap now and then covers
# Windows' shared user data, and Wine ends the program before it runs.
wine64() { setarch -R "$loader64" "$@"; }

stop_session() {
  if [[ -f $state/env ]]; then
    WINEPREFIX=$prefix /usr/lib/wine/wineserver -k 2>/dev/null || true
  fi
  if [[ -f $state/xvfb.pid ]]; then
    local xvfb
    xvfb=$(cat "$state/xvfb.pid")
    if [[ $(cat "/proc/$xvfb/comm" 2>/dev/null) == Xvfb ]]; then
      kill "$xvfb" 2>/dev/null || true
      # Gone, and its display number free, before the next session looks for one.
      while [[ $(cat "/proc/$xvfb/comm" 2>/dev/null) == Xvfb ]]; do sleep 0.1; done
    fi
    rm -f "$state/xvfb.pid"
  fi
  rm -f "$state/env"
}

case $action in
  start)
    mkdir -p "$state"
    stop_session
    if [[ ! -x $loader64 ]]; then
      echo "wine64 is not installed (run scripts/setup.sh)" >&2
      exit 1
    fi
    if [[ ! -f $template/.complete ]]; then
      echo "making the Wine prefix template $template (once per checkout)..."
      rm -rf "$template"
      WINEPREFIX=$template wine64 wineboot -i >"$state/wineboot.log" 2>&1 </dev/null
      WINEPREFIX=$template /usr/lib/wine/wineserver -w
      touch "$template/.complete"
    fi
    rm -rf "$prefix"
    cp -a "$template" "$prefix"
    # The tests' own files for this run.
    rm -rf "$state/scratch"
    mkdir -p "$state/scratch"

    # An X display of our own: Wine cannot make windows without one. Xvfb
    # takes the first free display number and says which; on a busy machine
    # that takes a while, and another server starting at the same moment may
    # take the number first, when this one gives up: it is started again.
    display=""
    : >"$state/xvfb.log"
    for _ in 1 2 3; do
      exec {fd}<> <(:)
      # -br: a solid root, so what a closed window covered is repainted.
      Xvfb -displayfd "$fd" -screen 0 1280x800x24 -br -nolisten tcp >>"$state/xvfb.log" 2>&1 &
      xvfb=$!
      echo "$xvfb" >"$state/xvfb.pid"
      deadline=$((SECONDS + 60))
      while [[ -z $display ]] && kill -0 "$xvfb" 2>/dev/null && ((SECONDS < deadline)); do
        read -r -t 1 -u "$fd" display || true
      done
      exec {fd}<&-
      [[ -n $display ]] && break
      kill "$xvfb" 2>/dev/null || true
      wait "$xvfb" 2>/dev/null || true
    done
    if [[ -z $display ]]; then
      echo "Xvfb did not start:" >&2
      cat "$state/xvfb.log" >&2
      stop_session
      exit 1
    fi

    # Output to a file, never a pipe: Wine's services keep inherited pipes open.
    WINEPREFIX=$prefix /usr/lib/wine/wineserver -p >"$state/wineserver.log" 2>&1 </dev/null
    {
      echo "WINEPREFIX=$prefix"
      echo "DISPLAY=:$display"
      echo "WINE64=$loader64"
      echo "VARNOX_SCRATCH=$state/scratch"
      echo "VARNOX_WINE_TEMPLATE=$template"
      echo "VARNOX_SIGNING=$state/signing"
    } >"$state/env"
    # The target machine's .NET Framework; this first program also warms
    # the prefix up, so the first test does not pay for it.
    machine=$here/machines/dotnet48.reg
    WINEPREFIX=$prefix DISPLAY=:$display wine64 regedit /S "Z:${machine//\//\\}" >"$state/warmup.log" 2>&1 </dev/null
    desktop=$here/machines/desktop.reg
    WINEPREFIX=$prefix DISPLAY=:$display wine64 regedit /S "Z:${desktop//\//\\}" >>"$state/warmup.log" 2>&1 </dev/null
    "$here/make-signing-certificate.sh" "$state/signing"
    echo "Wine session ready: prefix $prefix, display :$display"
    ;;
  stop)
    stop_session
    ;;
  *)
    echo "usage: $0 start|stop STATE_DIR" >&2
    exit 2
    ;;
esac
