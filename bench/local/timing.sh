# Sourced by the benchmark scripts; WORK is their scratch folder.

# One timed run: "wall_ms cpu_ms max_rss_kb". Exit status 1 (differences, new files) is fine.
run_timed() {
    local status=0
    /usr/bin/time -f '%e %U %S %M' -o "$WORK/time" "$@" >/dev/null 2>"$WORK/err" || status=$?
    if [ "$status" -gt 1 ]; then
        echo "failed ($status): $*" >&2
        cat "$WORK/err" >&2
        exit 1
    fi
    tail -n 1 "$WORK/time" | awk '{ printf "%d %d %d\n", $1 * 1000, ($2 + $3) * 1000, $4 }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2)) }'; }
