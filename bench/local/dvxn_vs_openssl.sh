#!/usr/bin/env bash
# Throughput of the DVXN against `openssl md5` on the same 1 GB file, with the digest threads
# at their default (one per processor) and at 1, the AVX2 lanes forced (DOVREX_MD5=avx2) at the
# default, against the limit (`dd bs=1M` of the same file to /dev/null, in as many processes as
# there are processors, each a share of the file), and the resident memory the DVXN needs.
#
#   bench/local/dvxn_vs_openssl.sh [DVXN-PROGRAM]     (default build/bench/local/dvxn_file)
#
# RUNS (default 5) timed runs of each, in turn, from a warm page cache; the median wall time of
# each gives the ratios. Targets: default threads >= 5 x openssl md5, --threads 1 >= 3 x, the
# AVX2 lanes >= 3 x (on a processor with AVX-512; where the default is AVX2 or OpenSSL the
# ratios are printed without that verdict), peak RSS <= 60 MB for the large file. COLD=1 drops the page cache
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

# The limit: the file read to /dev/null, one share per processor at once.
cores=$(nproc)
mb=$(((bytes + 1048575) / 1048576))
read_all() {
    local share=$(((mb + cores - 1) / cores)) k
    for ((k = 0; k < cores; k++)); do
        dd if="$big" of=/dev/null bs=1M skip=$((k * share)) count="$share" status=none &
    done
    wait
}
default_md5=$("$(dirname "$program")/../../src/cli/dovrex-cli" --version 2>/dev/null | sed -n 's/^MD5: \([a-z0-9]*\).*/\1/p' || true)

many=() one=() avx2=() theirs=() limit=()
for ((i = 0; i < runs; i++)); do
    many+=("$(elapsed_ns "$program" "$big")")
    one+=("$(elapsed_ns "$program" --threads 1 "$big")")
    avx2+=("$(DOVREX_MD5=avx2 elapsed_ns "$program" "$big")")
    theirs+=("$(elapsed_ns openssl md5 "$big")")
    limit+=("$(elapsed_ns read_all)")
done
many_ns=$(printf '%s\n' "${many[@]}" | median)
one_ns=$(printf '%s\n' "${one[@]}" | median)
avx2_ns=$(printf '%s\n' "${avx2[@]}" | median)
theirs_ns=$(printf '%s\n' "${theirs[@]}" | median)
limit_ns=$(printf '%s\n' "${limit[@]}" | median)

peak_kb() { /usr/bin/time -f %M "$@" 2>&1 > /dev/null | tail -n 1; }
small_kb=$(peak_kb "$program" "$small")
big_kb=$(peak_kb "$program" "$big")

awk -v many="$many_ns" -v one="$one_ns" -v avx2="$avx2_ns" -v theirs="$theirs_ns" -v limit="$limit_ns" \
    -v bytes="$bytes" -v runs="$runs" -v small="$small_kb" -v big="$big_kb" -v cold="$cold" -v cores="$cores" \
    -v md5="${default_md5:-unknown}" 'BEGIN {
    r_many = theirs / many
    r_one = theirs / one
    r_avx2 = theirs / avx2
    printf "%s page cache, %d runs each, median wall time, %d processors, MD5 path %s\n", (cold ? "cold" : "warm"), runs, cores, md5
    printf "dvxn (default threads): %8.1f ms  %7.1f MB/s\n", many / 1e6, bytes / (many / 1e9) / 1e6
    printf "dvxn --threads 1:       %8.1f ms  %7.1f MB/s\n", one / 1e6, bytes / (one / 1e9) / 1e6
    printf "dvxn, AVX2 lanes:       %8.1f ms  %7.1f MB/s\n", avx2 / 1e6, bytes / (avx2 / 1e9) / 1e6
    printf "openssl md5:            %8.1f ms  %7.1f MB/s\n", theirs / 1e6, bytes / (theirs / 1e9) / 1e6
    printf "dd bs=1M, %d at once:    %8.1f ms  %7.1f MB/s\n", cores, limit / 1e6, bytes / (limit / 1e9) / 1e6
    printf "throughput ratio, default threads / openssl md5: %.3f (target >= 5)\n", r_many
    printf "throughput ratio, --threads 1 / openssl md5:     %.3f (target >= 3)\n", r_one
    printf "throughput ratio, AVX2 lanes / openssl md5:      %.3f (target >= 3)\n", r_avx2
    printf "throughput ratio, default threads / dd:          %.3f (the limit is 1)\n", limit / many
    printf "peak RSS: %d KB for 3 bytes, %d KB for %d bytes (target <= 61440 KB)\n", small, big, bytes
    if (cold || md5 != "avx512") exit 0
    exit !(r_many >= 5 && r_one >= 3 && r_avx2 >= 3 && big <= 61440)
}'
