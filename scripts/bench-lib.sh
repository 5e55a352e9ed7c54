# Shared by the benchmark scripts (sourced, not run): medians and ratios of
# timings, Windows paths, and a Wine session of their own.

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", a / b}'; }
winpath() { echo "Z:${1//\//\\}"; }

# The i686 stub's code and data in bytes: every section but .rsrc and .reloc.
stub_code_and_data() {
  local bytes=0 hex
  while read -r hex; do
    bytes=$((bytes + 16#$hex))
  done < <(i686-w64-mingw32-objdump -h build/win32/VarnoxInstaller.exe |
    awk '$1 ~ /^[0-9]+$/ && $2 != ".rsrc" && $2 != ".reloc" {print $3}')
  echo "$bytes"
}

# Starts a Wine session in STATE_DIR, stopped when the script exits, and
# takes over its environment.
start_bench_wine() {  # STATE_DIR
  tests/e2e/wine-session.sh start "$1" >/dev/null
  # shellcheck disable=SC2064  # the folder is fixed now, on purpose
  trap "tests/e2e/wine-session.sh stop '$1' >/dev/null 2>&1 || true" EXIT
  set -a
  # shellcheck disable=SC1091
  . "$1/env"
  set +a
  export WINEDEBUG=-all
}
