#!/usr/bin/env bash
# The window's click-to-repaint time during a local scan and a type 4 scan, for one or more build
# folders (for example one built before a change and one after), in one run: the builds take
# turns over ROUNDS rounds (the first to go rotates), so that the machine's load falls on all of
# them alike. Every run prints its figures; at the end, for each build, the median over the
# rounds of each run's median, 95th and 99th percentile, side by side.
# Usage: bench/shell/click_repaint.sh [BUILD_DIR ...]        (default: build)
# Environment: ROUNDS (default 5); SCANS (below); ARGS, more arguments for click_repaint_bench, for example
# ARGS="--files 10000 --urls 800", or SCANS=local ARGS="--files 300000 --small" for a long list.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILDS=("$@")
[ ${#BUILDS[@]} -gt 0 ] || BUILDS=(build)
ROUNDS=${ROUNDS:-5}
# SCANS: which scans each run measures, "local web" (the default), "local" or "web".
read -r -a SCAN_LIST <<<"${SCANS:-local web}"
MODE=both
[ ${#SCAN_LIST[@]} -eq 1 ] && MODE=${SCAN_LIST[0]}
read -r -a EXTRA <<<"${ARGS:-}"
for build in "${BUILDS[@]}"; do
    [ -x "$build/bench/shell/click_repaint_bench" ] ||
        { echo "build the click_repaint_bench target in $build first" >&2; exit 2; }
done
# Every request stays on 127.0.0.1.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

ROOT=$(mktemp -d /tmp/dovrex-click-bench.XXXXXX)
trap 'rm -rf "$ROOT"' EXIT
# The window's settings and work folder stay below the temporary root.
export HOME=$ROOT/home
mkdir -p "$HOME" "$ROOT/tree"

# bench BUILD SCANS: one run of the program of that build.
bench() { "$1/bench/shell/click_repaint_bench" "$2" --tree "$ROOT/tree" "${EXTRA[@]}"; }
# field LINE NAME: the value of NAME=... in a line of the program's output.
field() { sed -n "s/.* $2=\([^ ]*\).*/\1/p" <<<"$1"; }
median() { sort -g "$1" | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) processors"
# The shared tree and its FLS with the true digests; this run's figures are left out.
echo "making the tree with ${BUILDS[0]} ..."
bench "${BUILDS[0]}" local >/dev/null 2>"$ROOT/err" || { cat "$ROOT/err" >&2; exit 1; }

count=${#BUILDS[@]}
for round in $(seq "$ROUNDS"); do
    for turn in $(seq 0 $((count - 1))); do
        i=$(((turn + round - 1) % count))
        out=$(bench "${BUILDS[$i]}" "$MODE" 2>"$ROOT/err") || { cat "$ROOT/err" >&2; echo "$out" >&2; exit 1; }
        echo "round $round, ${BUILDS[$i]}:"
        sed 's/^/  /' <<<"$out"
        for scan in "${SCAN_LIST[@]}"; do
            line=$(grep "^$scan " <<<"$out")
            field "$line" median_ms >>"$ROOT/$i.$scan.median"
            field "$line" p95_ms >>"$ROOT/$i.$scan.p95"
            field "$line" p99_ms >>"$ROOT/$i.$scan.p99"
        done
    done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

echo
echo "click to repaint in ms, median over $ROUNDS rounds of each run's figure (later builds: x the first):"
printf '%-22s' ""
for build in "${BUILDS[@]}"; do printf '%24s' "$build"; done
echo
for scan in "${SCAN_LIST[@]}"; do
    for figure in median p95 p99; do
        printf '%-22s' "$scan scan, $figure"
        first=$(median "$ROOT/0.$scan.$figure")
        for i in $(seq 0 $((count - 1))); do
            value=$(median "$ROOT/$i.$scan.$figure")
            if [ "$i" -eq 0 ]; then
                printf '%24s' "$value"
            else
                printf '%24s' "$value ($(awk -v a="$value" -v b="$first" 'BEGIN { printf "%.2fx", (b > 0 ? a / b : 0) }'))"
            fi
        done
        echo
    done
done
