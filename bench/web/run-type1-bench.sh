#!/usr/bin/env bash
# Times the type 1 web scan of dovrex-cli on 127.0.0.1 against curl:
#   1,000 URLs on nginx vs `xargs -P 10 -n 1 curl -0 -sI` over the same URLs (target <= 0.5x),
#     ROUNDS times interleaved, medians;
#   one row whose server never answers, alone and with 100 nginx rows after it: the dead row is
#     settled ("ERROR" after ten tries) within 10 x 12 s, and the 100 live rows, scanned by the
#     other nine sockets meanwhile, add nothing to its time (target <= 1.01x, 1 % for noise);
#   ten GETs at once of ".htm" pages of BODY_MB MB without a Content-Length: resident memory
#     grows by at most 32 MB and every size is exact (beside `xargs -P 10 curl -0` for time).
# Usage: bench/web/run-type1-bench.sh [build folder] [rounds] [BODY_MB]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${1:-build}
ROUNDS=${2:-5}
BODY_MB=${3:-1024}
CLI=$BUILD/src/cli/dovrex-cli
FIXTURE=$BUILD/bench/web/type1_bench_fixture
BODY=$BUILD/bench/web/bench_type1_body
for bin in "$CLI" "$FIXTURE" "$BODY"; do
    [ -x "$bin" ] || { echo "build $bin first" >&2; exit 2; }
done
source bench/web/bench-common.sh
start_fixture type1 "$FIXTURE" "$BODY_MB"

curl_xargs() { xargs -P 10 -n 1 curl -0 -sI <"$ROOT/t1-urls.txt" >/dev/null; }

# The scan must find all 1,000 sizes as listed.
"$CLI" scan "$ROOT/t1-nginx.fls" >"$ROOT/check.out" || { cat "$ROOT/check.out" >&2; exit 1; }
grep -q "with 0 records" "$ROOT/check.out" || { cat "$ROOT/check.out" >&2; exit 1; }

SCAN=() XARGS=()
for round in $(seq "$ROUNDS"); do
    SCAN+=("$(wall_ms "$CLI" scan "$ROOT/t1-nginx.fls")")
    XARGS+=("$(wall_ms curl_xargs)")
    echo "round $round: type 1 scan ${SCAN[-1]} ms, xargs -P 10 curl -0 -sI ${XARGS[-1]} ms"
done
scan=$(median "${SCAN[@]}") xargs=$(median "${XARGS[@]}")

echo "dead row alone, then with 100 live rows (about 70 s each) ..."
dead=$(wall_ms "$CLI" scan --yes "$ROOT/t1-dead.fls")
grep -q '"ERROR"' "$ROOT/t1-dead.fls" || { echo "the dead row did not end as ERROR" >&2; exit 1; }
both=$(wall_ms "$CLI" scan --yes "$ROOT/t1-dead-live.fls")
[ "$(grep -c '"ERROR"' "$ROOT/t1-dead-live.fls")" -eq 1 ] || { echo "a live row failed" >&2; exit 1; }

echo "ten GETs of $BODY_MB MB ..."
mkdir -p "$ROOT/work"
"$BODY" "$ROOT/t1-big.fls" "$ROOT/work" $((BODY_MB * 1024 * 1024)) | tee "$ROOT/body.out" | tail -1
body_status=${PIPESTATUS[0]}
curl_big=$(wall_ms sh -c "xargs -P 10 -n 1 curl -0 -s -o /dev/null <'$ROOT/t1-big-urls.txt'")

echo
echo "medians of $ROUNDS rounds, 1,000 URLs:"
echo "  type 1 scan $scan ms vs xargs -P 10 curl -0 -sI $xargs ms: $(verdict "$scan" "$xargs" 0.5)"
echo "dead row: settled in $dead ms: $(verdict "$dead" 120000 1.0) of 10 x 12 s"
echo "  with 100 live rows $both ms vs alone $dead ms: $(verdict "$both" "$dead" 1.01)"
echo "ten $BODY_MB MB pages: $(tail -1 "$ROOT/body.out") $([ "$body_status" -eq 0 ] && echo PASS || echo FAIL);" \
    "xargs -P 10 curl -0 takes $curl_big ms"
