#!/usr/bin/env bash
# The local scan in the window against dovrex-cli scan, on an FLS whose one row is a 1 GB file,
# under Xvfb so that every label change is really painted. The window's figure is the scan
# itself, from RunScan to the last repaint (start-up of the window left out); the command line's
# is the whole process. Target: window <= 1.1 x command line. Warm page cache.
#   bench/local/panel_vs_cli.sh [ROUNDS]    (run it under xvfb-run, or it starts one itself)
set -euo pipefail
cd "$(dirname "$0")/../.."
ROUNDS=${1:-5}
BYTES=${BYTES:-1000000000}
PANEL=build/bench/local/local_panel_bench
CLI=build/src/cli/dovrex-cli
[ -x "$PANEL" ] && [ -x "$CLI" ] || { echo "build local_panel_bench and dovrex-cli first" >&2; exit 2; }
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
export QT_QPA_PLATFORM=xcb

ROOT=$(mktemp -d /tmp/dovrex-panel-bench.XXXXXX)
trap 'rm -rf "$ROOT"' EXIT
mkdir -p "$ROOT/data" "$ROOT/home" "$ROOT/work"
head -c "$BYTES" /dev/urandom > "$ROOT/data/big.bin"
"$CLI" create "$ROOT/data" "$ROOT/one.fls" >/dev/null
export HOME=$ROOT/home XDG_RUNTIME_DIR=$ROOT/home
cat "$ROOT/data/big.bin" > /dev/null

wall_ms() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

panel=() cli=()
for round in $(seq "$ROUNDS"); do
    p=$("$PANEL" "$ROOT/one.fls" "$ROOT/work" 2>/dev/null)
    c=$(wall_ms "$CLI" scan "$ROOT/one.fls")
    panel+=("$p") cli+=("$c")
    echo "round $round: window scan $p ms, dovrex-cli scan $c ms"
done
P=$(printf '%s\n' "${panel[@]}" | median)
C=$(printf '%s\n' "${cli[@]}" | median)
awk -v p="$P" -v c="$C" 'BEGIN {
    r = p / c
    printf "median of the rounds: window %d ms, dovrex-cli %d ms, ratio %.2f (target <= 1.1) %s\n",
           p, c, r, (r <= 1.1 ? "PASS" : "FAIL")
    exit !(r <= 1.1)
}'
