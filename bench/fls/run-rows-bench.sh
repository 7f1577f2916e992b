#!/usr/bin/env bash
# Large FLS files through dovrex-cli, against standard tools in the same run:
#   resident memory (peak) and time of `dovrex-cli show` on a 1,000,000-row type 2 FLS
#   (target < 400 MB), beside awk counting its rows;
#   quick scan (`scan --quick --yes`) of a tree of 200,000 empty files against
#   `find -printf '%s\n'` over the same tree (target <= 2x), best of ROUNDS each.
# Usage: bench/fls/run-rows-bench.sh [path/to/dovrex-cli] [rows] [files] [rounds]
set -euo pipefail
cd "$(dirname "$0")/../.."
CLI=$(realpath "${1:-build/src/cli/dovrex-cli}")
ROWS=${2:-1000000}
FILES=${3:-200000}
ROUNDS=${4:-3}
[ -x "$CLI" ] || { echo "build dovrex-cli first" >&2; exit 2; }

ROOT=$(mktemp -d /tmp/dovrex-rows-bench.XXXXXX)
trap 'rm -rf "$ROOT"' EXIT
export HOME=$ROOT/home  # the scan's log goes to $HOME/Documents/Calvenor/, not the user's
mkdir -p "$HOME"

ms() { awk -v s="$1" -v e="$2" 'BEGIN { printf "%d", (e - s) / 1000000 }'; }
min() { if [ -z "$1" ] || [ "$2" -lt "$1" ]; then echo "$2"; else echo "$1"; fi; }

echo "writing a $ROWS-row type 2 FLS ..."
awk -v n="$ROWS" 'BEGIN {
    printf "\"Type\",2\r\n"
    for (i = 0; i < n; i++)
        printf "\"/home/user/Documents/Projects/archive-%d/reports/file_%d.dat\",\"%d\",\"%d\",\"0123456789ABCDEF0123456789ABCDEF\",\"FEDCBA9876543210FEDCBA9876543210\"\r\n", int(i / 500), i, 1000000 + i * 37, 1000000 + i * 41
}' >"$ROOT/big.fls"
ls -l "$ROOT/big.fls" | awk '{ printf "  %.0f MB\n", $5 / 1e6 }'

SHOW= AWK= RSS=
for round in $(seq "$ROUNDS"); do
    start=$(date +%s%N)
    /usr/bin/time -f %M -o "$ROOT/rss" "$CLI" show "$ROOT/big.fls" >"$ROOT/show.out"
    end=$(date +%s%N)
    t=$(ms "$start" "$end"); SHOW=$(min "$SHOW" "$t")
    kb=$(cat "$ROOT/rss"); RSS=$(min "$RSS" "$kb")
    start=$(date +%s%N); awk 'END { print NR }' "$ROOT/big.fls" >/dev/null; end=$(date +%s%N)
    a=$(ms "$start" "$end"); AWK=$(min "$AWK" "$a")
    echo "round $round: show $t ms, peak resident $((kb / 1024)) MB; awk count $a ms"
done
grep -E "Number of rows|Integrity" "$ROOT/show.out" | sed 's/^/  /'
rm -f "$ROOT/big.fls"

echo "making $FILES empty files ..."
TREE=$ROOT/tree
mkdir -p "$TREE"
for d in $(seq 0 $(((FILES - 1) / 1000))); do
    mkdir -p "$TREE/d$d"
    first=$((d * 1000)); last=$((first + 999)); [ "$last" -ge "$FILES" ] && last=$((FILES - 1))
    (cd "$TREE/d$d" && seq -f "f%.0f" "$first" "$last" | xargs touch)
done
"$CLI" create "$TREE" "$ROOT/tree.fls" >/dev/null
find "$TREE" -type f -printf '%s\n' >/dev/null  # warm the caches

QUICK= FIND=
for round in $(seq "$ROUNDS"); do
    start=$(date +%s%N); find "$TREE" -type f -printf '%s\n' >/dev/null; end=$(date +%s%N)
    f=$(ms "$start" "$end"); FIND=$(min "$FIND" "$f")
    start=$(date +%s%N)
    status=0; "$CLI" scan --quick --yes "$ROOT/tree.fls" >/dev/null || status=$?
    end=$(date +%s%N)
    [ "$status" -le 1 ] || { echo "quick scan failed ($status)" >&2; exit 1; }
    q=$(ms "$start" "$end"); QUICK=$(min "$QUICK" "$q")
    echo "round $round: find $f ms, quick scan $q ms"
done

echo "best of $ROUNDS rounds:"
echo "  dovrex-cli show, $ROWS rows: ${SHOW} ms, peak resident $((RSS / 1024)) MB" \
    "$(awk -v m="$RSS" 'BEGIN { print (m / 1024 < 400 ? "PASS" : "FAIL") }') (target < 400 MB); awk count ${AWK} ms"
echo "  quick scan of $FILES empty files: ${QUICK} ms; find -printf sizes: ${FIND} ms;" \
    "$(awk -v a="$QUICK" -v b="$FIND" 'BEGIN { r = a / (b > 0 ? b : 1); printf "%.2fx (target <= 2x) %s", r, (r <= 2 ? "PASS" : "FAIL") }')"
