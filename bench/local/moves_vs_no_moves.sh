#!/usr/bin/env bash
# Times `dovrex-cli scan --new-files` over a tree of FILES files of 1-64 KB with MOVED of them
# moved against the same scan with no moves (target: at most 1.2x), in one run, warm caches.
# The moved list is the tree's own FLS with MOVED rows pointing at a folder that is gone: the
# scan finds those rows missing and their files new, digests only the new files of a missing
# row's size and reports each pair as "moved: OLD -> NEW". The files are the same in both runs.
# Every scan starts from a fresh copy of its FLS, so each run finds the same moves.
# Every command runs ROUNDS times, interleaved; the best time of each counts, which keeps other
# load on the machine from deciding the ratio.
# Usage: bench/local/moves_vs_no_moves.sh [path/to/dovrex-cli] [path/to/local_engine_bench] [files] [moved] [rounds]
set -euo pipefail
cd "$(dirname "$0")/../.."
CLI=${1:-build/src/cli/dovrex-cli}
MKTREE=${2:-build/bench/local/local_engine_bench}
FILES=${3:-20000}
MOVED=${4:-100}
ROUNDS=${5:-5}
[ -x "$CLI" ] || { echo "build the dovrex-cli target first" >&2; exit 2; }
[ -x "$MKTREE" ] || { echo "build the local_engine_bench target first (it makes the tree)" >&2; exit 2; }

ROOT=$(mktemp -d /tmp/dovrex-moves-bench.XXXXXX)
trap 'rm -rf "$ROOT"' EXIT
export HOME=$ROOT/home
mkdir -p "$HOME"
TREE=$ROOT/tree

echo "building $FILES files of 1-64 KB under $TREE and their FLS ..."
"$MKTREE" mktree "$TREE" "$FILES" 0
rm -rf "$TREE/big"
"$CLI" create "$TREE" "$ROOT/still.fls" >/dev/null
# Every (FILES / MOVED)-th row names its file in a folder that is gone: that file has moved.
step=$((FILES / MOVED))
awk -v step="$step" -v moved="$MOVED" -v tree="$TREE/" 'BEGIN { n = 0 }
    NR > 1 && (NR - 2) % step == 0 && n < moved {
        sub("\"" tree, "\"" tree "gone/"); n++ }
    { print }' "$ROOT/still.fls" >"$ROOT/moved.fls"

# Wall time of one scan from a fresh copy of its FLS, in milliseconds; only status 2 fails.
scan_ms() {
    local start end status=0
    cp "$ROOT/$1.fls" "$ROOT/run.fls"
    start=$(date +%s%N)
    "$CLI" scan --new-files "$TREE" "$ROOT/run.fls" >"$ROOT/$1.out" 2>"$ROOT/last.err" || status=$?
    end=$(date +%s%N)
    [ "$status" -lt 2 ] || { cat "$ROOT/last.err" >&2; exit 1; }
    echo $(((end - start) / 1000000))
}
min() { if [ -z "$1" ] || [ "$2" -lt "$1" ]; then echo "$2"; else echo "$1"; fi; }

find "$TREE" -type f -print0 | xargs -0 cat >/dev/null
scan_ms moved >/dev/null
found=$(grep -c '^moved: ' "$ROOT/moved.out" || true)
[ "$found" -eq "$MOVED" ] || { echo "the scan reported $found moves, not $MOVED" >&2; exit 1; }
scan_ms still >/dev/null
grep -q '^No new files found below' "$ROOT/still.out" || { echo "the scan without moves found new files" >&2; exit 1; }

STILL= MOVES=
for round in $(seq "$ROUNDS"); do
    t=$(scan_ms still); STILL=$(min "$STILL" "$t"); echo "round $round: no moves $t ms"
    t=$(scan_ms moved); MOVES=$(min "$MOVES" "$t"); echo "round $round: $MOVED moved $t ms"
done
echo "best of $ROUNDS rounds, $FILES files:"
echo "  scan --new-files, no moves:    ${STILL} ms"
echo "  scan --new-files, $MOVED moved: ${MOVES} ms"
awk -v a="$MOVES" -v b="$STILL" 'BEGIN { r = a / (b > 0 ? b : 1);
    printf "  moved / no moves: %.2fx (target <= 1.2x) %s\n", r, (r <= 1.2 ? "PASS" : "FAIL") }'
