#!/usr/bin/env bash
# Throughput of the DVXN against `openssl md5` on the same 1 GB file, with the digest threads
# at their default (one per processor) and at 1, and the resident memory the DVXN needs.
#
#   bench/local/dvxn_vs_openssl.sh [DVXN-PROGRAM]     (default build/bench/local/dvxn_file)
#
# RUNS (default 5) timed runs of each, in turn, from a warm page cache; the median wall time of
# each gives the ratios. Targets: default threads >= 1.7 x openssl md5, --threads 1 >= 0.95 x
# (one core, as before), peak RSS < 64 MB for the large file. COLD=1 drops the page cache
# before every run instead (needs root); then the figures are printed without a verdict.
# Exits 1 when a target is missed.
set -euo pipefail
cd "$(dirname "$0")/../.."

program=${1:-build/bench/local/dvxn_file}
runs=${RUNS:-5}
bytes=${BYTES:-1000000000}
cold=${COLD:-0}
[ -x "$program" ] || { echo "no program at $program (build the dvxn_file target)" >&2; exit 2; }
if [ "$cold" = 1 ] && ! { sync && echo 3 > /proc/sys/vm/drop_caches; } 2>/dev/null; then
    echo "COLD=1 needs to write /proc/sys/vm/drop_caches (root); not allowed here" >&2
    exit 2
fi

big=$(mktemp /tmp/dvxn-bench-big.XXXXXX)
small=$(mktemp /tmp/dvxn-bench-small.XXXXXX)
trap 'rm -f "$big" "$small"' EXIT
echo "making a file of $bytes bytes in $big"
head -c "$bytes" /dev/urandom > "$big"
printf 'abc' > "$small"
cat "$big" > /dev/null

elapsed_ns() {
    local start end
    if [ "$cold" = 1 ]; then sync; echo 3 > /proc/sys/vm/drop_caches; fi
    start=$(date +%s%N)
    "$@" > /dev/null
    end=$(date +%s%N)
    echo $((end - start))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

many=() one=() theirs=()
for ((i = 0; i < runs; i++)); do
    many+=("$(elapsed_ns "$program" "$big")")
    one+=("$(elapsed_ns "$program" --threads 1 "$big")")
    theirs+=("$(elapsed_ns openssl md5 "$big")")
done
many_ns=$(printf '%s\n' "${many[@]}" | median)
one_ns=$(printf '%s\n' "${one[@]}" | median)
theirs_ns=$(printf '%s\n' "${theirs[@]}" | median)

peak_kb() { /usr/bin/time -f %M "$@" 2>&1 > /dev/null | tail -n 1; }
small_kb=$(peak_kb "$program" "$small")
big_kb=$(peak_kb "$program" "$big")

awk -v many="$many_ns" -v one="$one_ns" -v theirs="$theirs_ns" -v bytes="$bytes" -v runs="$runs" \
    -v small="$small_kb" -v big="$big_kb" -v cold="$cold" -v cores="$(nproc)" 'BEGIN {
    r_many = theirs / many
    r_one = theirs / one
    printf "%s page cache, %d runs each, median wall time, %d processors\n", (cold ? "cold" : "warm"), runs, cores
    printf "dvxn (default threads): %8.1f ms  %7.1f MB/s\n", many / 1e6, bytes / (many / 1e9) / 1e6
    printf "dvxn --threads 1:       %8.1f ms  %7.1f MB/s\n", one / 1e6, bytes / (one / 1e9) / 1e6
    printf "openssl md5:            %8.1f ms  %7.1f MB/s\n", theirs / 1e6, bytes / (theirs / 1e9) / 1e6
    printf "throughput ratio, default threads / openssl md5: %.3f (target >= 1.7)\n", r_many
    printf "throughput ratio, --threads 1 / openssl md5:     %.3f (target >= 0.95)\n", r_one
    printf "peak RSS: %d KB for 3 bytes, %d KB for %d bytes (target < 65536 KB)\n", small, big, bytes
    if (cold) exit 0
    exit !(r_many >= 1.7 && r_one >= 0.95 && big < 65536)
}'
