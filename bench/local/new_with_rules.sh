#!/usr/bin/env bash
# Times `dovrex-cli new` over one tree with and without 20 exclusion rules kept by the list
# (target: with rules at most 1.1x the time without). The rules are of the usual kinds (names,
# suffixes, folders, anchored paths, "**", "!") and match nothing in the tree, so both runs walk
# and report the same files and the difference is the rules' own cost.
# Each command runs ROUNDS times REPS runs, interleaved; the best time of each counts.
# Usage: bench/local/new_with_rules.sh [path/to/dovrex-cli] [files] [rounds]
set -euo pipefail
cd "$(dirname "$0")/../.."
CLI=${1:-build/src/cli/dovrex-cli}
FILES=${2:-300000}
ROUNDS=${3:-5}
REPS=3
[ -x "$CLI" ] || { echo "build the dovrex-cli target first" >&2; exit 2; }

ROOT=$(mktemp -d /tmp/dovrex-rules-bench.XXXXXX)
trap 'rm -rf "$ROOT"' EXIT
export HOME=$ROOT/home

echo "building $FILES files under $ROOT/tree and their FLS ..."
mkdir -p "$ROOT/tree"
(cd "$ROOT/tree" &&
    seq 0 $((FILES - 1)) | awk '{ printf "d%d/e%d\n", int($1 / 1000), int($1 / 100) % 10 }' | uniq | xargs mkdir -p &&
    seq 0 $((FILES - 1)) | awk '{ printf "d%d/e%d/file%d.dat\n", int($1 / 1000), int($1 / 100) % 10, $1 }' | xargs touch)
"$CLI" create "$ROOT/tree" "$ROOT/plain.fls" >/dev/null
cp "$ROOT/plain.fls" "$ROOT/rules.fls"
rules=('*.log' '*.tmp' '*.swp' '*~' 'cache/' '.git/' 'node_modules/' '/build/' '**/target/' '__pycache__/'
    '*.pyc' '*.o' 'core' 'tmp*' 'logs/**' '/var/run/' '*.bak' '!keep.bak' '[Tt]humbs.db' '**/.cache/**')
args=()
for rule in "${rules[@]}"; do args+=(--add "$rule"); done
"$CLI" rules "${args[@]}" "$ROOT/rules.fls"
mkdir -p "$ROOT/tree/new"
(cd "$ROOT/tree/new" && seq -f 'new%g.dat' 100 | xargs touch)
for fls in plain rules; do
    found=$("$CLI" new "$ROOT/tree" "$ROOT/$fls.fls" | wc -l) || true
    [ "$found" -eq 100 ] || { echo "new with $fls.fls found $found files, not 100" >&2; exit 1; }
done

# Processor (user + system) time of REPS runs, in milliseconds per run: the steadier figure on a
# shared machine. `new` exits 1 when it finds new files.
cpu_ms() {
    local cpu
    cpu=$( { TIMEFORMAT='%3U %3S'; time for _ in $(seq "$REPS"); do "$@" >/dev/null || [ $? -eq 1 ]; done; } 2>&1)
    awk -v c="$cpu" -v n="$REPS" 'BEGIN { split(c, t, " "); printf "%d\n", (t[1] + t[2]) * 1000 / n }'
}
min() { if [ -z "$1" ] || [ "$2" -lt "$1" ]; then echo "$2"; else echo "$1"; fi; }

PLAIN= RULES=
for round in $(seq "$ROUNDS"); do
    c=$(cpu_ms "$CLI" new "$ROOT/tree" "$ROOT/plain.fls"); PLAIN=$(min "$PLAIN" "$c")
    d=$(cpu_ms "$CLI" new "$ROOT/tree" "$ROOT/rules.fls"); RULES=$(min "$RULES" "$d")
    echo "round $round: without rules $c ms cpu, with 20 rules $d ms cpu"
done
echo "best of $ROUNDS rounds of $REPS runs, $FILES files + 100 new:"
echo "  new without rules: ${PLAIN} ms cpu"
echo "  new with 20 rules: ${RULES} ms cpu"
awk -v a="$RULES" -v b="$PLAIN" 'BEGIN { r = a / (b > 0 ? b : 1); printf "  with / without:    %.2fx (target <= 1.1x) %s\n", r, (r <= 1.1 ? "PASS" : "FAIL") }'
