#!/usr/bin/env bash
# What a list's journal costs a scan: `scan --check` of one list with its journal (the
# attributes of every row looked up and compared) against the same scan with the journal moved
# aside (the scan as lists without one have it), warm caches, alternating, median of ROUNDS.
# Also the scan that accepts, with the journal (each row compared, nothing to write on an
# unchanged tree), and the one that finds no journal and makes one with every row's attributes.
# Printed: median wall and processor time, the largest resident memory, and the ratios.
#
# Usage: bench/local/journal_overhead.sh [FOLDER]
#   FOLDER defaults to the generated tree of bench/local/real_tree_vs_md5sum.sh
#   (TREES=small), $CACHE/small: 300,000 files of 0 to 4 KB.
# Environment: CLI (default build-release/src/cli/dovrex-cli, else build/src/cli/dovrex-cli),
#   CACHE (~/.cache/dovrex-real-tree), ROUNDS (5).
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ -z "${CLI:-}" ]; then
    CLI=build-release/src/cli/dovrex-cli
    [ -x "$CLI" ] || CLI=build/src/cli/dovrex-cli
fi
CACHE=${CACHE:-$HOME/.cache/dovrex-real-tree}
ROUNDS=${ROUNDS:-5}
FOLDER=${1:-$CACHE/small}
[ -x "$CLI" ] || { echo "build the dovrex-cli target first (or set CLI)" >&2; exit 2; }
[ -d "$FOLDER" ] || { echo "$FOLDER: no such folder (run real_tree_vs_md5sum.sh with TREES=small once)" >&2; exit 2; }
CLI=$(realpath "$CLI")
WORK=$(mktemp -d /tmp/dovrex-journal.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
export HOME=$WORK/home
mkdir -p "$HOME"
LIST=$WORK/list.fls

# shellcheck source=bench/local/timing.sh
source bench/local/timing.sh
summary() {
    awk -v w="$(cut -d' ' -f1 "$1" | median)" -v c="$(cut -d' ' -f2 "$1" | median)" \
        -v m="$(cut -d' ' -f3 "$1" | sort -n | tail -n 1)" 'BEGIN { printf "%d %d %d", w, c, m }'
}

echo "creating the list of $FOLDER ..."
run_timed "$CLI" create -j 2 "$FOLDER" "$LIST" >"$WORK/create"
cp "$LIST.journal" "$WORK/journal"
with() { cp "$WORK/journal" "$LIST.journal" && run_timed "$CLI" scan --check -j 2 "$LIST" >>"$WORK/with"; }
without() { rm -f "$LIST.journal" && run_timed "$CLI" scan --check -j 2 "$LIST" >>"$WORK/without"; }
accepting() { cp "$WORK/journal" "$LIST.journal" && run_timed "$CLI" scan -j 2 "$LIST" >>"$WORK/accepting"; }
making() { rm -f "$LIST.journal" && run_timed "$CLI" scan -j 2 "$LIST" >>"$WORK/making"; }
: >"$WORK/with" && : >"$WORK/without" && : >"$WORK/accepting" && : >"$WORK/making"
with >/dev/null && : >"$WORK/with"
for round in $(seq "$ROUNDS"); do
    if [ $((round % 2)) -eq 1 ]; then with; without; accepting; else accepting; without; with; fi
    making
done
read -r ww wc wm <<<"$(summary "$WORK/with")"
read -r ow oc om <<<"$(summary "$WORK/without")"
read -r aw ac am <<<"$(summary "$WORK/accepting")"
read -r mw mc mm <<<"$(summary "$WORK/making")"
rows=$(grep -c '^"/' "$LIST" || true)
echo "rows: $rows; create (list and journal): $(cut -d' ' -f1 "$WORK/create") ms, $(($(cut -d' ' -f3 "$WORK/create") / 1024)) MB"
awk -v ww="$ww" -v wc="$wc" -v wm="$wm" -v ow="$ow" -v oc="$oc" -v om="$om" -v aw="$aw" -v ac="$ac" -v am="$am" \
    -v mw="$mw" -v mc="$mc" -v mm="$mm" 'BEGIN {
    printf "scan --check with journal     %7d ms %7d ms cpu %5d MB\n", ww, wc, wm / 1024
    printf "scan --check without journal  %7d ms %7d ms cpu %5d MB\n", ow, oc, om / 1024
    printf "scan with journal             %7d ms %7d ms cpu %5d MB\n", aw, ac, am / 1024
    printf "scan making the journal       %7d ms %7d ms cpu %5d MB\n", mw, mc, mm / 1024
    printf "journal, check: wall %.3fx, cpu %.3fx, %+d MB peak (goal <= 1.05x, <= +20 MB)\n",
        ww / (ow > 0 ? ow : 1), wc / (oc > 0 ? oc : 1), (wm - om) / 1024
    printf "journal, scan that accepts: wall %.3fx, cpu %.3fx, %+d MB peak\n",
        aw / (ow > 0 ? ow : 1), ac / (oc > 0 ? oc : 1), (am - om) / 1024 }'
