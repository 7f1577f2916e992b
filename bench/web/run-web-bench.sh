#!/usr/bin/env bash
# Times the type 4 web scan of dovrex-cli against curl over the same 1,000 URLs on 127.0.0.1:
#   --jobs 1 vs a shell loop of `curl -sI` (target <= 0.5x),
#   --jobs 8 (the default) vs `xargs -P 8 -n 1 curl -sI` (target <= 0.5x),
#   the default against a server answering every request after 50 ms vs 1,000 x 50 ms / 8
#   (target <= 1.3x),
#   and MANY URLs (default 100,000: the 1,000 asked over and over) with kept connections (the
#   default) and with --fresh-connections against keep-alive `curl -sI` in 8 processes of 1,000
#   URLs each (target <= 1.0x for the default); MANY=0 leaves this part out, FEW=0 the parts
#   before it.
# Every command runs ROUNDS times, interleaved; the median of each counts.
# Usage: bench/web/run-web-bench.sh [build folder] [rounds]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${1:-build}
ROUNDS=${2:-5}
MANY=${MANY:-100000}
FEW=${FEW:-1}
CLI=$BUILD/src/cli/dovrex-cli
FIXTURE=$BUILD/bench/web/web_bench_fixture
for bin in "$CLI" "$FIXTURE"; do
    [ -x "$bin" ] || { echo "build $bin first" >&2; exit 2; }
done
source bench/web/bench-common.sh
start_fixture web "$FIXTURE"

curl_loop() { while read -r url; do curl -sI "$url" >/dev/null; done <"$ROOT/nginx-urls.txt"; }
curl_xargs() { xargs -P 8 -n 1 curl -sI <"$ROOT/nginx-urls.txt" >/dev/null; }

# Every scan must find all 1,000 sizes as listed.
"$CLI" scan "$ROOT/nginx.fls" >"$ROOT/check.out" || { cat "$ROOT/check.out" >&2; exit 1; }
grep -q "with 0 records" "$ROOT/check.out" || { cat "$ROOT/check.out" >&2; exit 1; }

J1=() LOOP=() J8=() XARGS=() SLOW=()
for round in $(seq "$((FEW > 0 ? ROUNDS : 0))"); do
    J1+=("$(wall_ms "$CLI" scan --jobs 1 "$ROOT/nginx.fls")")
    LOOP+=("$(wall_ms curl_loop)")
    J8+=("$(wall_ms "$CLI" scan "$ROOT/nginx.fls")")
    XARGS+=("$(wall_ms curl_xargs)")
    SLOW+=("$(wall_ms "$CLI" scan "$ROOT/slow.fls")")
    echo "round $round: jobs 1 ${J1[-1]} ms, curl loop ${LOOP[-1]} ms, jobs 8 ${J8[-1]} ms," \
        "xargs -P 8 curl ${XARGS[-1]} ms, 50 ms server ${SLOW[-1]} ms"
done
if [ "$FEW" -gt 0 ]; then
j1=$(median "${J1[@]}") loop=$(median "${LOOP[@]}") j8=$(median "${J8[@]}")
xa=$(median "${XARGS[@]}") slow=$(median "${SLOW[@]}")
echo
echo "medians of $ROUNDS rounds, 1,000 URLs:"
echo "  scan --jobs 1 $j1 ms vs curl -sI loop $loop ms: $(verdict "$j1" "$loop" 0.5)"
echo "  scan (8 jobs) $j8 ms vs xargs -P 8 curl -sI $xa ms: $(verdict "$j8" "$xa" 0.5)"
echo "  scan (8 jobs), 50 ms server $slow ms vs 6250 ms: $(verdict "$slow" 6250 1.3)"
fi

[ "$MANY" -gt 0 ] || exit 0
# The 1,000 rows and URLs over and over, MANY of each.
awk -v n="$MANY" 'NR == 1 { print; next } { row[++k] = $0 } END { for (i = 0; i < n; i++) print row[i % k + 1] }' \
    "$ROOT/nginx.fls" >"$ROOT/many.fls"
awk -v n="$MANY" '{ url[++k] = $0 } END { for (i = 0; i < n; i++) print url[i % k + 1] }' \
    "$ROOT/nginx-urls.txt" >"$ROOT/many-urls.txt"
# curl asks every URL of its arguments over one kept connection.
curl_kept() { xargs -P 8 -n 1000 curl -sI <"$ROOT/many-urls.txt" >/dev/null; }
"$CLI" scan "$ROOT/many.fls" >"$ROOT/check.out" || { cat "$ROOT/check.out" >&2; exit 1; }
grep -q "with 0 records" "$ROOT/check.out" || { cat "$ROOT/check.out" >&2; exit 1; }
KEPT=() FRESH=() CURL=()
for round in $(seq "$ROUNDS"); do
    KEPT+=("$(wall_ms "$CLI" scan "$ROOT/many.fls")")
    CURL+=("$(wall_ms curl_kept)")
    FRESH+=("$(wall_ms "$CLI" scan --fresh-connections "$ROOT/many.fls")")
    echo "round $round: scan ${KEPT[-1]} ms, scan --fresh-connections ${FRESH[-1]} ms," \
        "xargs -P 8 -n 1000 curl -sI ${CURL[-1]} ms"
done
kept=$(median "${KEPT[@]}") fresh=$(median "${FRESH[@]}") kc=$(median "${CURL[@]}")
echo
echo "medians of $ROUNDS rounds, $MANY URLs:"
echo "  scan (8 jobs, kept connections) $kept ms vs xargs -P 8 -n 1000 curl -sI $kc ms: $(verdict "$kept" "$kc" 1.0)"
echo "  scan --fresh-connections $fresh ms vs the same: $(awk -v a="$fresh" -v b="$kc" 'BEGIN { printf "%.3fx", a / b }')"
