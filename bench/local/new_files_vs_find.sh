#!/usr/bin/env bash
# Times `dovrex-cli new` against `find -type f` over the same tree, in one run, warm caches:
#   a tree of FILES files listed by an FLS that `dovrex-cli create` made, plus 100 new files
#   (target: at most 2x find), and the resident memory of `new` over a tree of BIG files
#   (target: under 300 MB; the FLS lists all of them but the last 100, so the rows' own paths
#   count too).
# Every command runs ROUNDS times REPS runs, interleaved; the best time of each counts, which
# keeps other load on the machine from deciding the ratio.
# Usage: bench/local/new_files_vs_find.sh [path/to/dovrex-cli] [files] [big files] [rounds]
# Give 0 big files to skip the memory run (making a tree of 1,000,000 files takes minutes).
set -euo pipefail
cd "$(dirname "$0")/../.."
CLI=${1:-build/src/cli/dovrex-cli}
FILES=${2:-20000}
BIG=${3:-1000000}
ROUNDS=${4:-5}
[ -x "$CLI" ] || { echo "build the dovrex-cli target first" >&2; exit 2; }
command -v /usr/bin/time >/dev/null || { echo "/usr/bin/time is needed for the memory figure" >&2; exit 2; }

ROOT=$(mktemp -d /tmp/dovrex-new-bench.XXXXXX)
trap 'rm -rf "$ROOT"' EXIT
export HOME=$ROOT/home

# COUNT empty files below $1 in the layout of the local benchmark's tree: 100 files a folder,
# in d<thousands>/e<hundreds>/ (empty: `new` never reads a file's content).
make_tree() {
    mkdir -p "$1"
    (cd "$1" &&
        seq 0 $(($2 - 1)) | awk '{ printf "d%d/e%d\n", int($1 / 1000), int($1 / 100) % 10 }' | uniq | xargs mkdir -p &&
        seq 0 $(($2 - 1)) | awk '{ printf "d%d/e%d/file%d.dat\n", int($1 / 1000), int($1 / 100) % 10, $1 }' | xargs touch)
}

# Wall and processor (user + system) time of REPS runs of a command, in milliseconds per run,
# as "wall cpu"; its output is discarded. `new` exits 1 when it finds new files, so only
# status 2 counts as a failure. On a shared machine the processor time is the steadier figure.
REPS=10
times_ms() {
    local start end status=0 cpu
    start=$(date +%s%N)
    cpu=$( { TIMEFORMAT='%3U %3S'; time for _ in $(seq "$REPS"); do
        "$@" >/dev/null 2>"$ROOT/last.err" || status=$?
        [ "$status" -lt 2 ] || break
    done; } 2>&1)
    end=$(date +%s%N)
    [ "$status" -lt 2 ] || { cat "$ROOT/last.err" >&2; exit 1; }
    awk -v w=$(((end - start) / 1000000)) -v c="$cpu" -v n="$REPS" \
        'BEGIN { split(c, t, " "); printf "%d %d\n", w / n, (t[1] + t[2]) * 1000 / n }'
}
min() { if [ -z "$1" ] || [ "$2" -lt "$1" ]; then echo "$2"; else echo "$1"; fi; }

echo "building $FILES files under $ROOT/tree and their FLS ..."
make_tree "$ROOT/tree" "$FILES"
"$CLI" create "$ROOT/tree" "$ROOT/tree.fls" >/dev/null
mkdir -p "$ROOT/tree/new"
(cd "$ROOT/tree/new" && seq -f 'new%g.dat' 100 | xargs touch)
found=$("$CLI" new "$ROOT/tree" "$ROOT/tree.fls" | wc -l) || true
[ "$found" -eq 100 ] || { echo "new found $found files, not 100" >&2; exit 1; }
find "$ROOT/tree" -type f >/dev/null

NEW_W= NEW_C= FIND_W= FIND_C=
for round in $(seq "$ROUNDS"); do
    read -r w c < <(times_ms find "$ROOT/tree" -type f)
    FIND_W=$(min "$FIND_W" "$w"); FIND_C=$(min "$FIND_C" "$c"); echo "round $round: find -type f $w ms wall, $c ms cpu"
    read -r w c < <(times_ms "$CLI" new "$ROOT/tree" "$ROOT/tree.fls")
    NEW_W=$(min "$NEW_W" "$w"); NEW_C=$(min "$NEW_C" "$c"); echo "round $round: new $w ms wall, $c ms cpu"
done
verdict() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { r = a / (b > 0 ? b : 1); printf "%.2fx (target <= %sx) %s", r, t, (r <= t ? "PASS" : "FAIL") }'; }
echo "best of $ROUNDS rounds of $REPS runs, $FILES files + 100 new:"
echo "  find -type f:  ${FIND_W} ms wall, ${FIND_C} ms cpu"
echo "  new:           ${NEW_W} ms wall, ${NEW_C} ms cpu"
echo "  new / find:    wall $(verdict "$NEW_W" "$FIND_W" 2); cpu $(verdict "$NEW_C" "$FIND_C" 2)"

[ "$BIG" -gt 0 ] || exit 0
echo "building $BIG files under $ROOT/big ..."
rm -rf "$ROOT/tree"
make_tree "$ROOT/big" "$BIG"
# The FLS lists every file but the last 100 the walk meets, which are then the new ones.
printf '"Type",2\r\n' >"$ROOT/empty.fls"
{ "$CLI" new "$ROOT/big" "$ROOT/empty.fls" || true; } | head -n "$((BIG - 100))" |
    awk '{ printf "\"%s\",\"0\",\"0\",\"ERROR\",\"ERROR\"\r\n", $0 }' | { printf '"Type",2\r\n'; cat; } >"$ROOT/big.fls"
find "$ROOT/big" -type f >/dev/null
/usr/bin/time -f '%M %e' -o "$ROOT/find.mem" find "$ROOT/big" -type f >/dev/null
/usr/bin/time -f '%M %e' -o "$ROOT/new.mem" "$CLI" new "$ROOT/big" "$ROOT/big.fls" >"$ROOT/big.out" || true
read -r FIND_KB FIND_S < <(tail -n 1 "$ROOT/find.mem")
# time writes a line about the exit status first when it is not 0.
read -r NEW_KB NEW_S < <(tail -n 1 "$ROOT/new.mem")
echo "$BIG files, $(wc -l <"$ROOT/big.out") reported new:"
echo "  find -type f:  ${FIND_S} s, $((FIND_KB / 1024)) MB resident at most"
echo "  new:           ${NEW_S} s, $((NEW_KB / 1024)) MB resident at most" \
    "$(awk -v m="$NEW_KB" 'BEGIN { print (m < 300 * 1024 ? "PASS" : "FAIL") }') (target < 300 MB)"
