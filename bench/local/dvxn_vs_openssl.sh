#!/usr/bin/env bash
# Throughput of the DVXN against `openssl md5` on the same 1 GB file, and the resident
# memory the DVXN needs for a tiny file and for the large one.
#
#   bench/local/dvxn_vs_openssl.sh [DVXN-PROGRAM]     (default build/bench/local/dvxn_file)
#
# RUNS (default 5) timed runs of each, alternating, from a warm page cache; the median wall
# time of each gives the ratio. Targets: ratio >= 0.95, memory growth <= 16 MB. Exits 1 when
# a target is missed.
set -euo pipefail
cd "$(dirname "$0")/../.."

program=${1:-build/bench/local/dvxn_file}
runs=${RUNS:-5}
bytes=${BYTES:-1000000000}
[ -x "$program" ] || { echo "no program at $program (build the dvxn_file target)" >&2; exit 2; }

big=$(mktemp /tmp/dvxn-bench-big.XXXXXX)
small=$(mktemp /tmp/dvxn-bench-small.XXXXXX)
trap 'rm -f "$big" "$small"' EXIT
echo "making a file of $bytes bytes in $big"
head -c "$bytes" /dev/urandom > "$big"
printf 'abc' > "$small"
cat "$big" > /dev/null

elapsed_ns() {
    local start end
    start=$(date +%s%N)
    "$@" > /dev/null
    end=$(date +%s%N)
    echo $((end - start))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

ours=()
theirs=()
for ((i = 0; i < runs; i++)); do
    ours+=("$(elapsed_ns "$program" "$big")")
    theirs+=("$(elapsed_ns openssl md5 "$big")")
done
ours_ns=$(printf '%s\n' "${ours[@]}" | median)
theirs_ns=$(printf '%s\n' "${theirs[@]}" | median)

peak_kb() { /usr/bin/time -f %M "$@" 2>&1 > /dev/null | tail -n 1; }
small_kb=$(peak_kb "$program" "$small")
big_kb=$(peak_kb "$program" "$big")
growth_kb=$((big_kb - small_kb))

awk -v ours="$ours_ns" -v theirs="$theirs_ns" -v bytes="$bytes" -v runs="$runs" \
    -v small="$small_kb" -v big="$big_kb" -v growth="$growth_kb" 'BEGIN {
    ratio = theirs / ours
    printf "runs: %d each, median wall time\n", runs
    printf "dvxn:        %8.1f ms  %7.1f MB/s\n", ours / 1e6, bytes / (ours / 1e9) / 1e6
    printf "openssl md5: %8.1f ms  %7.1f MB/s\n", theirs / 1e6, bytes / (theirs / 1e9) / 1e6
    printf "throughput ratio dvxn / openssl md5: %.3f (target >= 0.95)\n", ratio
    printf "peak RSS: %d KB for 3 bytes, %d KB for %d bytes, growth %d KB (target <= 16384 KB)\n",
           small, big, bytes, growth
    exit !(ratio >= 0.95 && growth <= 16384)
}'
