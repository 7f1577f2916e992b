#!/usr/bin/env bash
# Times dovrex-cli on real trees against the tools an admin would script, warm caches:
#   a copy of real folders (default /usr/share and /usr/lib, or the SOURCE folders given) and a
#   generated tree of 300,000 files of 0 to 4 KB. On each tree:
#     create         against  find -type f -print0 | xargs -0 -P2 -n 500 md5sum
#     scan           against  md5sum -c, the list split across 2 processes (real tree)
#                             or one md5sum -c (small tree)
#     scan --quick   against  find -type f -printf '%s %p\n'
#     new            against  find -type f
# Both sides of a pair run one after the other, their order swapped every round (A B, B A ...),
# and the median of ROUNDS rounds counts: other load on the machine then hits both alike.
# Printed per pair: median wall time, median processor time (user + system), the largest
# resident memory, and the ratios of wall and processor time.
#
# Usage: bench/local/real_tree_vs_md5sum.sh [SOURCE...]
# Environment: CLI (default build-release/src/cli/dovrex-cli, else build/src/cli/dovrex-cli),
#   CACHE (where the copies stay between runs; default ~/.cache/dovrex-real-tree), ROUNDS (5),
#   SMALL_FILES (300000), TREES ("real small": either may be left out), LINKS ("keep", or "drop"
#   for a copy without symbolic links, as lists that follow links see it).
# The copy is made once per set of sources; hidden entries, special files and names with a line
# break or a double quote are taken out of it, so both sides measure the same files. Its symbolic
# links stay (LINKS=keep): dovrex-cli records them as rows without reading what they lead to, and
# md5sum's side lists regular files only, so the files both sides read are the same.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ -z "${CLI:-}" ]; then
    CLI=build-release/src/cli/dovrex-cli
    [ -x "$CLI" ] || CLI=build/src/cli/dovrex-cli
fi
CACHE=${CACHE:-$HOME/.cache/dovrex-real-tree}
ROUNDS=${ROUNDS:-5}
SMALL_FILES=${SMALL_FILES:-300000}
TREES=${TREES:-real small}
LINKS=${LINKS:-keep}
case $LINKS in keep | drop) ;; *) echo "LINKS is keep or drop, not $LINKS" >&2; exit 2 ;; esac
[ -x "$CLI" ] || { echo "build the dovrex-cli target first (or set CLI)" >&2; exit 2; }
CLI=$(realpath "$CLI")
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed" >&2; exit 2; }
if [ $# -eq 0 ]; then set -- /usr/share /usr/lib; fi

mkdir -p "$CACHE"
CACHE=$(realpath "$CACHE")
WORK=$(mktemp -d /tmp/dovrex-real-tree.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
export HOME=$WORK/home
mkdir -p "$HOME"

# Copies the sources into $CACHE/real once; a different list of sources makes a new copy.
copy_real_tree() {
    local want have need free
    want=$(printf '%s\n' "$@" "links=$LINKS")
    have=$(cat "$CACHE/real.sources" 2>/dev/null || true)
    if [ -d "$CACHE/real" ] && [ "$want" = "$have" ]; then return; fi
    rm -rf "$CACHE/real" "$CACHE/real.sources"
    need=$(du -sk "$@" 2>/dev/null | awk '{ s += $1 } END { print s + 1048576 }')
    free=$(df -Pk "$CACHE" | awk 'NR == 2 { print $4 }')
    if [ "$free" -lt "$need" ]; then
        echo "not enough room in $CACHE: $((need / 1024)) MB needed, $((free / 1024)) MB free;" \
            "name smaller SOURCE folders" >&2
        exit 2
    fi
    echo "copying $* into $CACHE/real (once) ..."
    mkdir -p "$CACHE/real"
    local source
    for source in "$@"; do
        # Files this user cannot read would be errors on one side and not the other: left out.
        cp -a --no-preserve=ownership "$source" "$CACHE/real/$(echo "${source#/}" | tr / _)" 2>/dev/null || true
    done
    find "$CACHE/real" -mindepth 1 -name '.*' -prune -exec rm -rf {} +
    local links=(-type l -o)
    [ "$LINKS" = keep ] && links=()
    find "$CACHE/real" -mindepth 1 \( "${links[@]}" ! -type f ! -type d ! -type l -o -name '*"*' -o -name $'*\n*' \
        -o -name $'*\r*' \) -prune -exec rm -rf {} +
    find "$CACHE/real" -type f ! -readable -delete
    find "$CACHE/real" -type d ! -readable -prune -exec rm -rf {} +
    echo "$want" >"$CACHE/real.sources"
}

# SMALL_FILES files of 0 to 4,096 bytes, 100 a folder in 10 folders of 10 per thousand,
# the same bytes on every run.
make_small_tree() {
    local stamp=$CACHE/small.files
    if [ -d "$CACHE/small" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$SMALL_FILES" ]; then return; fi
    rm -rf "$CACHE/small" "$stamp"
    echo "generating $SMALL_FILES small files under $CACHE/small (once) ..."
    python3 - "$CACHE/small" "$SMALL_FILES" <<'EOF'
import os, random, sys
root, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(20261213)
block = bytes(rng.getrandbits(8) for _ in range(8192))
for i in range(count):
    folder = os.path.join(root, "d%d" % (i // 1000), "e%d" % (i // 100 % 10))
    if i % 100 == 0:
        os.makedirs(folder, exist_ok=True)
    size = rng.randrange(0, 4097)
    start = rng.randrange(0, 4096)
    with open(os.path.join(folder, "f%06d.txt" % i), "wb") as f:
        f.write(block[start:start + size])
EOF
    echo "$SMALL_FILES" >"$stamp"
}

# shellcheck source=bench/local/timing.sh
source bench/local/timing.sh

# compare LABEL TARGET -- DOVREX COMMAND -- PEER COMMAND (each a shell snippet run by bash -c).
RESULTS=()
compare() {
    local label=$1 target=$2 ours=$3 theirs=$4 round
    : >"$WORK/a" && : >"$WORK/b"
    bash -c "$ours" >/dev/null 2>&1 || true
    bash -c "$theirs" >/dev/null 2>&1 || true
    for round in $(seq "$ROUNDS"); do
        if [ $((round % 2)) -eq 1 ]; then
            run_timed bash -c "$ours" >>"$WORK/a"
            run_timed bash -c "$theirs" >>"$WORK/b"
        else
            run_timed bash -c "$theirs" >>"$WORK/b"
            run_timed bash -c "$ours" >>"$WORK/a"
        fi
    done
    local aw ac am bw bc bm
    aw=$(cut -d' ' -f1 "$WORK/a" | median)
    ac=$(cut -d' ' -f2 "$WORK/a" | median)
    am=$(cut -d' ' -f3 "$WORK/a" | sort -n | tail -n 1)
    bw=$(cut -d' ' -f1 "$WORK/b" | median)
    bc=$(cut -d' ' -f2 "$WORK/b" | median)
    bm=$(cut -d' ' -f3 "$WORK/b" | sort -n | tail -n 1)
    local spread
    spread=$(cut -d' ' -f1 "$WORK/a" | sort -n | awk '{ v[NR] = $1 } END { printf "%d-%d", v[1], v[NR] }')
    RESULTS+=("$(awk -v l="$label" -v t="$target" -v aw="$aw" -v ac="$ac" -v am="$am" -v bw="$bw" \
        -v bc="$bc" -v bm="$bm" -v s="$spread" 'BEGIN {
        r = aw / (bw > 0 ? bw : 1)
        printf "%-34s %7d ms (%s) %7d ms | %7d ms %7d ms | wall %.2fx cpu %.2fx (target <= %s) %s | %d / %d MB",
            l, aw, s, ac, bw, bc, r, ac / (bc > 0 ? bc : 1), t, (r <= t ? "PASS" : "FAIL"), am / 1024, bm / 1024 }')")
    echo "${RESULTS[-1]}"
}

bench_tree() {
    local name=$1 tree=$2 create_target=$3 scan_target=$4 split=$5
    local fls=$WORK/$name.fls
    echo "== $name tree: $(find "$tree" -type f | wc -l) files, $(du -sh "$tree" | cut -f1)"
    rm -f "$fls"
    "$CLI" create "$tree" "$fls" >/dev/null
    # The peers' list, with the paths the FLS holds.
    (cd / && find "$tree" -type f -print0 | xargs -0 md5sum) >"$WORK/$name.md5"
    if [ "$split" = 2 ]; then
        split -n l/2 "$WORK/$name.md5" "$WORK/$name.md5."
        SCAN_PEER="md5sum -c --quiet '$WORK/$name.md5.aa' & md5sum -c --quiet '$WORK/$name.md5.ab'; wait"
    else
        SCAN_PEER="md5sum -c --quiet '$WORK/$name.md5'"
    fi
    compare "$name: create" "$create_target" \
        "rm -f '$WORK/c.fls' '$WORK/c.fls.journal'; '$CLI' create '$tree' '$WORK/c.fls'" \
        "find '$tree' -type f -print0 | xargs -0 -P2 -n 500 md5sum"
    compare "$name: scan" "$scan_target" "'$CLI' scan '$fls'" "$SCAN_PEER"
    compare "$name: scan --quick" 1.0 "'$CLI' scan --quick '$fls'" "find '$tree' -type f -printf '%s %p\n'"
    compare "$name: new" 1.0 "'$CLI' new '$tree' '$fls'" "find '$tree' -type f"
}

echo "dovrex-cli: $CLI; $ROUNDS rounds; $(nproc) processors; load $(cut -d' ' -f1-3 /proc/loadavg)"
for tree in $TREES; do
    case $tree in
        real)
            copy_real_tree "$@"
            bench_tree real "$CACHE/real" 1.0 1.0 2
            ;;
        small)
            make_small_tree
            bench_tree small "$CACHE/small" 0.9 0.9 1
            ;;
        *) echo "unknown tree $tree (real, small)" >&2; exit 2 ;;
    esac
done
echo
echo "medians of $ROUNDS interleaved rounds; dovrex-cli: wall (range) cpu | peer: wall cpu | ratios | largest resident memory"
printf '%s\n' "${RESULTS[@]}"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
