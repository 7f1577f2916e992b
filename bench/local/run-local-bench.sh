#!/usr/bin/env bash
# Times the local engines against standard tools over one tree (FILES files of 1-64 KB and one
# file of BIG_MB MB), in one run, warm page cache:
#   full scan and creation (digest threads at their default, one per processor) against
#     `find -print0 | xargs -0 md5sum` and `hashdeep -c md5 -r` (target <= 0.6x each),
#   the same with --threads 1 against md5sum (one file at a time; target <= 1.0x, as before),
#   the full scan through the local scan panel of a window shown offscreen (target <= 1.3x md5sum),
#   quick scan against find's size listing (target <= 2x),
#   Stop latency during the 1 GB digest (<= 50 ms) and the scan's peak RSS (< 64 MB).
# Every command runs ROUNDS times, interleaved with the others; the best time of each counts,
# which keeps other load on the machine from deciding the ratios. COLD=1 drops the page cache
# before every timed command instead (root only), for figures from the disk.
# hashdeep is installed with apt-get when missing and allowed; otherwise its comparison is left out.
# Usage: bench/local/run-local-bench.sh [path/to/local_engine_bench] [files] [big MB] [rounds]
# The panel scan runs when PANEL_BIN (default: local_panel_bench beside the engine program) is built.
set -euo pipefail
cd "$(dirname "$0")/../.."
BIN=${1:-build/bench/local/local_engine_bench}
FILES=${2:-20000}
BIG_MB=${3:-1024}
ROUNDS=${4:-3}
COLD=${COLD:-0}
[ -x "$BIN" ] || { echo "build the local_engine_bench target first" >&2; exit 2; }
PANEL_BIN=${PANEL_BIN:-$(dirname "$BIN")/local_panel_bench}
[ -x "$PANEL_BIN" ] || PANEL_BIN=
if [ "$COLD" = 1 ] && ! { sync && echo 3 > /proc/sys/vm/drop_caches; } 2>/dev/null; then
    echo "COLD=1 needs to write /proc/sys/vm/drop_caches (root); not allowed here" >&2
    exit 2
fi
if ! command -v hashdeep >/dev/null; then
    if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq hashdeep >/dev/null 2>&1 ||
            { apt-get update -qq >/dev/null 2>&1 && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq hashdeep >/dev/null 2>&1; } || true
    fi
    command -v hashdeep >/dev/null || echo "hashdeep is not installed and cannot be: its comparison is left out"
fi
HASHDEEP=$(command -v hashdeep || true)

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
    if [ "$COLD" = 1 ]; then sync; echo 3 > /proc/sys/vm/drop_caches; fi
    start=$(date +%s%N)
    "$@" >/dev/null 2>"$ROOT/last.err" || { cat "$ROOT/last.err" >&2; exit 1; }
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}
md5_all() { find "$TREE" -type f -print0 | xargs -0 md5sum; }
hashdeep_all() { "$HASHDEEP" -c md5 -r "$TREE"; }
sizes_all() { find "$TREE" -type f -printf '%s\n'; }
create_fls() { rm -f "$ROOT/new.fls"; "$BIN" "$@" create "$TREE/" "$ROOT/new.fls"; }
min() { if [ -z "$1" ] || [ "$2" -lt "$1" ]; then echo "$2"; else echo "$1"; fi; }

# The FLS the scans read, and a warm page cache and directory cache.
"$BIN" create "$TREE/" "$ROOT/tree.fls" 2>/dev/null
find "$TREE" -type f -print0 | xargs -0 cat >/dev/null

MD5= HD= CREATE= CREATE1= SCAN= SCAN1= SIZES= QUICK= PANEL=
for round in $(seq "$ROUNDS"); do
    t=$(wall_ms md5_all); MD5=$(min "$MD5" "$t"); echo "round $round: md5sum $t ms"
    if [ -n "$HASHDEEP" ]; then t=$(wall_ms hashdeep_all); HD=$(min "$HD" "$t"); echo "round $round: hashdeep $t ms"; fi
    t=$(wall_ms create_fls); CREATE=$(min "$CREATE" "$t"); echo "round $round: creation $t ms"
    t=$(wall_ms create_fls --threads 1); CREATE1=$(min "$CREATE1" "$t"); echo "round $round: creation, --threads 1 $t ms"
    t=$(wall_ms "$BIN" scan "$ROOT/tree.fls" "$WORK"); SCAN=$(min "$SCAN" "$t"); echo "round $round: full scan $t ms"
    t=$(wall_ms "$BIN" --threads 1 scan "$ROOT/tree.fls" "$WORK"); SCAN1=$(min "$SCAN1" "$t"); echo "round $round: full scan, --threads 1 $t ms"
    if [ -n "$PANEL_BIN" ]; then
        t=$(wall_ms "$PANEL_BIN" "$ROOT/tree.fls" "$WORK"); PANEL=$(min "$PANEL" "$t"); echo "round $round: panel full scan $t ms"
    fi
    t=$(wall_ms sizes_all); SIZES=$(min "$SIZES" "$t"); echo "round $round: find sizes $t ms"
    t=$(wall_ms "$BIN" scan "$ROOT/tree.fls" "$WORK" --quick); QUICK=$(min "$QUICK" "$t"); echo "round $round: quick scan $t ms"
done
# The 1 GB digest takes a quarter to half a second on two cores with the MD5 lanes: every stop
# must come before its end.
STOPS=$("$BIN" stop "$TREE/big/big.bin" "$WORK" 20 40 60 80 100)
STOP_FLAG_MAX=$(echo "$STOPS" | awk '{ print $1 }' | sort -g | tail -1)
STOP_DUE_MAX=$(echo "$STOPS" | awk '{ print $2 }' | sort -g | tail -1)
RSS_KB=$(/usr/bin/time -f %M "$BIN" scan "$ROOT/tree.fls" "$WORK" 2>&1 >/dev/null | tail -n 1)

verdict() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { r = a / (b > 0 ? b : 1); printf "%.2fx (target <= %sx) %s", r, t, (r <= t ? "PASS" : "FAIL") }'; }
echo "best of $ROUNDS rounds, $([ "$COLD" = 1 ] && echo cold || echo warm) page cache, $(nproc) processors:"
echo "  md5sum over the tree:      ${MD5} ms"
[ -z "$HD" ] || echo "  hashdeep -c md5 -r:        ${HD} ms"
echo "  find -printf sizes:        ${SIZES} ms"
echo "  creation:                  ${CREATE} ms   vs md5sum $(verdict "$CREATE" "$MD5" 0.6)"
[ -z "$HD" ] || echo "                                     vs hashdeep $(verdict "$CREATE" "$HD" 0.6)"
echo "  full scan:                 ${SCAN} ms   vs md5sum $(verdict "$SCAN" "$MD5" 0.6)"
[ -z "$HD" ] || echo "                                     vs hashdeep $(verdict "$SCAN" "$HD" 0.6)"
echo "  creation, --threads 1:     ${CREATE1} ms   vs md5sum $(verdict "$CREATE1" "$MD5" 1.0)"
echo "  full scan, --threads 1:    ${SCAN1} ms   vs md5sum $(verdict "$SCAN1" "$MD5" 1.0)"
[ -z "$PANEL" ] || echo "  full scan, panel:          ${PANEL} ms   vs md5sum $(verdict "$PANEL" "$MD5" 1.3)"
echo "  quick scan:                ${QUICK} ms   vs find $(verdict "$QUICK" "$SIZES" 2)"
echo "  Stop latency, flag set to scan returned: max ${STOP_FLAG_MAX} ms;" \
    "timer due to scan returned: max ${STOP_DUE_MAX} ms" \
    "$(awk -v m="$STOP_DUE_MAX" 'BEGIN { print (m <= 50 ? "PASS" : "FAIL") }') (target <= 50 ms)"
echo "  peak RSS of the full scan: ${RSS_KB} KB $(awk -v k="$RSS_KB" 'BEGIN { print (k < 65536 ? "PASS" : "FAIL") }') (target < 65536 KB)"
