#!/usr/bin/env bash
# Times the local engines against standard tools over one tree, in one run, warm page cache:
#   full scan and creation vs md5sum over the same files (target <= 1.3x),
#   quick scan vs find's size listing (target <= 2x), and Stop latency during a 1 GB digest (<= 50 ms).
# Usage: bench/local/run-local-bench.sh [path/to/local_engine_bench] [files] [big MB]
set -euo pipefail
cd "$(dirname "$0")/../.."
BIN=${1:-build/bench/local/local_engine_bench}
FILES=${2:-20000}
BIG_MB=${3:-1024}
[ -x "$BIN" ] || { echo "build the local_engine_bench target first" >&2; exit 2; }

ROOT=$(mktemp -d /tmp/dovrex-local-bench.XXXXXX)
trap 'rm -rf "$ROOT"' EXIT
TREE=$ROOT/tree
WORK=$ROOT/work
mkdir -p "$WORK"

echo "building $FILES files of 1-64 KB and one file of $BIG_MB MB under $ROOT ..."
"$BIN" mktree "$TREE" "$FILES" "$BIG_MB"

# Wall time of a command in milliseconds; its output is discarded.
wall_ms() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>"$ROOT/last.err"
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}
md5_all() { find "$TREE" -type f -print0 | xargs -0 md5sum; }
sizes_all() { find "$TREE" -type f -printf '%s\n'; }

# Warm the page cache and the directory cache.
find "$TREE" -type f -print0 | xargs -0 cat >/dev/null
md5_all >/dev/null

MD5=$(wall_ms md5_all)
CREATE=$(wall_ms "$BIN" create "$TREE/" "$ROOT/tree.fls")
MD5_AGAIN=$(wall_ms md5_all)
SCAN=$(wall_ms "$BIN" scan "$ROOT/tree.fls" "$WORK")
SIZES=$(wall_ms sizes_all)
QUICK=$(wall_ms "$BIN" scan "$ROOT/tree.fls" "$WORK" --quick)
SIZES_AGAIN=$(wall_ms sizes_all)
STOPS=$("$BIN" stop "$TREE/big/big.bin" "$WORK" 200 400 600 800 1000)

# Each engine run is compared with the faster of the two tool runs around it.
min() { if [ "$1" -lt "$2" ]; then echo "$1"; else echo "$2"; fi; }
MD5_BEST=$(min "$MD5" "$MD5_AGAIN")
SIZES_BEST=$(min "$SIZES" "$SIZES_AGAIN")
STOP_MAX=$(echo "$STOPS" | sort -g | tail -1)

verdict() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { r = a / (b > 0 ? b : 1); printf "%.2fx (target <= %sx) %s", r, t, (r <= t ? "PASS" : "FAIL") }'; }
echo "md5sum over the tree:      ${MD5} ms, again ${MD5_AGAIN} ms"
echo "find -printf sizes:        ${SIZES} ms, again ${SIZES_AGAIN} ms"
echo "creation:                  ${CREATE} ms   $(verdict "$CREATE" "$MD5_BEST" 1.3)"
echo "full scan:                 ${SCAN} ms   $(verdict "$SCAN" "$MD5_BEST" 1.3)"
echo "quick scan:                ${QUICK} ms   $(verdict "$QUICK" "$SIZES_BEST" 2)"
echo "Stop latency (ms):         $(echo "$STOPS" | tr '\n' ' ')max ${STOP_MAX} ms $(awk -v m="$STOP_MAX" 'BEGIN { print (m <= 50 ? "PASS" : "FAIL") }')"
