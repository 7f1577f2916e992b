#!/usr/bin/env bash
# Times the local engines against standard tools over one tree, in one run, warm page cache:
#   full scan and creation vs md5sum over the same files (target <= 1.3x), also the full scan
#   through the local scan panel of a window shown offscreen (labels and event pumping included),
#   quick scan vs find's size listing (target <= 2x), and Stop latency during a 1 GB digest (<= 50 ms).
# Every command runs ROUNDS times, interleaved with the others; the best time of each counts,
# which keeps other load on the machine from deciding the ratios.
# Usage: bench/local/run-local-bench.sh [path/to/local_engine_bench] [files] [big MB] [rounds]
# The panel scan runs when PANEL_BIN (default: local_panel_bench beside the engine program) is built.
set -euo pipefail
cd "$(dirname "$0")/../.."
BIN=${1:-build/bench/local/local_engine_bench}
FILES=${2:-20000}
BIG_MB=${3:-1024}
ROUNDS=${4:-3}
[ -x "$BIN" ] || { echo "build the local_engine_bench target first" >&2; exit 2; }
PANEL_BIN=${PANEL_BIN:-$(dirname "$BIN")/local_panel_bench}
[ -x "$PANEL_BIN" ] || PANEL_BIN=

ROOT=$(mktemp -d /tmp/dovrex-local-bench.XXXXXX)
trap 'rm -rf "$ROOT"' EXIT
TREE=$ROOT/tree
WORK=$ROOT/work
mkdir -p "$WORK"

echo "building $FILES files of 1-64 KB and one file of $BIG_MB MB under $ROOT ..."
"$BIN" mktree "$TREE" "$FILES" "$BIG_MB"

# Wall time of a command in milliseconds; its output is discarded, a failure ends the run.
wall_ms() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>"$ROOT/last.err" || { cat "$ROOT/last.err" >&2; exit 1; }
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}
md5_all() { find "$TREE" -type f -print0 | xargs -0 md5sum; }
sizes_all() { find "$TREE" -type f -printf '%s\n'; }
create_fls() { rm -f "$ROOT/tree.fls"; "$BIN" create "$TREE/" "$ROOT/tree.fls"; }
min() { if [ -z "$1" ] || [ "$2" -lt "$1" ]; then echo "$2"; else echo "$1"; fi; }

# Warm the page cache and the directory cache.
find "$TREE" -type f -print0 | xargs -0 cat >/dev/null

MD5= CREATE= SCAN= SIZES= QUICK= PANEL=
for round in $(seq "$ROUNDS"); do
    t=$(wall_ms md5_all); MD5=$(min "$MD5" "$t"); echo "round $round: md5sum $t ms"
    t=$(wall_ms create_fls); CREATE=$(min "$CREATE" "$t"); echo "round $round: creation $t ms"
    t=$(wall_ms "$BIN" scan "$ROOT/tree.fls" "$WORK"); SCAN=$(min "$SCAN" "$t"); echo "round $round: full scan $t ms"
    if [ -n "$PANEL_BIN" ]; then
        t=$(wall_ms "$PANEL_BIN" "$ROOT/tree.fls" "$WORK"); PANEL=$(min "$PANEL" "$t"); echo "round $round: panel full scan $t ms"
    fi
    t=$(wall_ms sizes_all); SIZES=$(min "$SIZES" "$t"); echo "round $round: find sizes $t ms"
    t=$(wall_ms "$BIN" scan "$ROOT/tree.fls" "$WORK" --quick); QUICK=$(min "$QUICK" "$t"); echo "round $round: quick scan $t ms"
done
STOPS=$("$BIN" stop "$TREE/big/big.bin" "$WORK" 200 400 600 800 1000)
STOP_FLAG_MAX=$(echo "$STOPS" | awk '{ print $1 }' | sort -g | tail -1)
STOP_DUE_MAX=$(echo "$STOPS" | awk '{ print $2 }' | sort -g | tail -1)

verdict() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { r = a / (b > 0 ? b : 1); printf "%.2fx (target <= %sx) %s", r, t, (r <= t ? "PASS" : "FAIL") }'; }
echo "best of $ROUNDS rounds:"
echo "  md5sum over the tree:  ${MD5} ms"
echo "  find -printf sizes:    ${SIZES} ms"
echo "  creation:              ${CREATE} ms   $(verdict "$CREATE" "$MD5" 1.3)"
echo "  full scan:             ${SCAN} ms   $(verdict "$SCAN" "$MD5" 1.3)"
[ -z "$PANEL" ] || echo "  full scan, panel:      ${PANEL} ms   $(verdict "$PANEL" "$MD5" 1.3)"
echo "  quick scan:            ${QUICK} ms   $(verdict "$QUICK" "$SIZES" 2)"
echo "  Stop latency, flag set to scan returned: max ${STOP_FLAG_MAX} ms;" \
    "timer due to scan returned: max ${STOP_DUE_MAX} ms" \
    "$(awk -v m="$STOP_DUE_MAX" 'BEGIN { print (m <= 50 ? "PASS" : "FAIL") }') (target <= 50 ms)"
