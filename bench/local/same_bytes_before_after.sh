#!/usr/bin/env bash
# Runs the same local session with two builds of dovrex-cli on the same tree and fails when any
# byte they print or write differs: create, scan, scan --quick, scan --check --json, new, and
# scan --new-files --follow-moves after a file was changed, one moved and one added. Both builds
# run at the same paths (the tree is restored between them), so every path in every output
# matches.
#
# Usage: bench/local/same_bytes_before_after.sh BEFORE-CLI AFTER-CLI [SOURCE]
# SOURCE (default /usr/share/doc) is copied once; hidden entries and symbolic links are left out.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 BEFORE-CLI AFTER-CLI [SOURCE]" >&2; exit 2; }
before=$(realpath "$1")
after=$(realpath "$2")
source=${3:-/usr/share/doc}
work=$(mktemp -d /tmp/dovrex-same-bytes.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/pristine"
(cd "$source" && find . -path '*/.*' -prune -o -type f -print0 |
    tar --null -T - -cf -) | tar -xf - -C "$work/pristine"

# One session; every output of it lands in OUT. The exit statuses are part of the output.
session() {
    local cli=$1 out=$2
    rm -rf "$work/tree" "$work/home" "$work/list.fls" "$work/rel.fls"
    cp -a "$work/pristine" "$work/tree"
    mkdir -p "$work/home/Documents" "$out"
    export HOME=$work/home
    cd "$work"
    local step=0
    run() {
        step=$((step + 1))
        local status=0
        "$cli" "$@" >"$out/$step.out" 2>"$out/$step.err" || status=$?
        echo "$status" >"$out/$step.status"
    }
    run create -q tree list.fls
    run create -q --relative tree rel.fls
    run scan list.fls
    run scan --base tree rel.fls
    run scan --quick list.fls
    run scan --check --json list.fls
    # A change, a move and a new file.
    local first second
    first=$(find tree -type f | sort | sed -n 1p)
    second=$(find tree -type f | sort | sed -n 2p)
    printf 'changed' >>"$first"
    mv "$second" tree/moved-here.bin
    printf 'new file\n' >tree/brand-new.txt
    run scan list.fls
    run scan --check --json list.fls
    run new list.fls tree
    run scan --new-files tree list.fls
    run scan --new-files tree --follow-moves list.fls
    run scan list.fls
    run scan --base tree --new-files tree --follow-moves rel.fls
    cp list.fls rel.fls "$out/"
    cp "$work/home/Documents/Calvenor/Dovrex_lastscan.log" "$out/" 2>/dev/null || true
}

session "$before" "$work/before"
session "$after" "$work/after"
if diff -r "$work/before" "$work/after" >"$work/diff"; then
    echo "same bytes: $(find "$work/before" -type f | wc -l) outputs of $(find "$work/pristine" -type f | wc -l) files"
else
    head -50 "$work/diff"
    echo "the builds differ" >&2
    exit 1
fi
