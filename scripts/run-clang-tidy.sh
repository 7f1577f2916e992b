#!/usr/bin/env bash
# Runs clang-tidy (the checks of the repository's .clang-tidy) on the C++ files of src, tests,
# bench and tools, and fails on any warning. By default only the files changed against a base:
# the merge-base with origin/main, or, where there is no such branch (a clean clone, CI), the
# last commit; changes not yet committed count too. A changed header stands for the source of
# the same name; a header's findings are shown once, from whichever source includes it.
# Usage: run-clang-tidy.sh [--all | --base REF] [-j JOBS] [FILE...]
# Needs build/compile_commands.json and the files the build makes (scripts/build.sh makes both);
# scripts/install-deps.sh installs clang-tidy-14.
set -euo pipefail
cd "$(dirname "$0")/.."
tidy=clang-tidy-14
build=build
jobs=$(nproc)
all=0
base=""
files=()
while (($#)); do
    case "$1" in
    --all) all=1 ;;
    --base)
        base=${2:?--base takes a git revision}
        shift
        ;;
    -j)
        jobs=${2:?-j takes a number}
        shift
        ;;
    -h | --help)
        sed -n '2,9s/^# \{0,1\}//p' "$0"
        exit 0
        ;;
    -*)
        echo "run-clang-tidy: unknown option $1" >&2
        exit 2
        ;;
    *) files+=("$1") ;;
    esac
    shift
done
if ! command -v "$tidy" >/dev/null 2>&1; then
    echo "run-clang-tidy: $tidy is not installed (scripts/install-deps.sh installs it)" >&2
    exit 2
fi
if [ ! -f "$build/compile_commands.json" ]; then
    echo "run-clang-tidy: no $build/compile_commands.json: run scripts/build.sh first" >&2
    exit 2
fi

# The sources the build compiles, from the repository's root.
root=$(pwd)
mapfile -t compiled < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$build/compile_commands.json" |
    sed "s|^$root/||" | grep -E '^(src|tests|bench|tools)/.*\.cpp$' | sort -u)
declare -A isCompiled=()
for file in "${compiled[@]}"; do
    isCompiled[$file]=1
done

if ((all)); then
    files=("${compiled[@]}")
elif [ ${#files[@]} -eq 0 ]; then
    if [ -z "$base" ]; then
        if git rev-parse -q --verify origin/main >/dev/null; then
            base=$(git merge-base HEAD origin/main)
        elif git rev-parse -q --verify HEAD~1 >/dev/null; then
            base=HEAD~1
        else
            base=$(git hash-object -t tree /dev/null) # the first commit: every file is new
        fi
    fi
    mapfile -t changed < <(git diff --name-only --diff-filter=d "$base" -- src tests bench tools)
    for file in "${changed[@]}"; do
        case "$file" in
        *.h) file=${file%.h}.cpp ;;
        *.cpp) ;;
        *) continue ;;
        esac
        [[ -n ${isCompiled[$file]:-} ]] && files+=("$file")
    done
fi
if [ ${#files[@]} -eq 0 ]; then
    echo "run-clang-tidy: no C++ file to check"
    exit 0
fi
mapfile -t files < <(printf '%s\n' "${files[@]}" | sort -u)

out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
printf '%s\0' "${files[@]}" |
    xargs -0 -n 4 -P "$jobs" "$tidy" -p "$build" --quiet --use-color=false 2>/dev/null >"$out" || status=$?
# 123: some run found a compile error, which the report shows; anything else: no verdict.
if ((status != 0 && status != 123)); then
    echo "run-clang-tidy: $tidy could not run (xargs status $status)" >&2
    exit 2
fi
# Each finding once (a header's from every source that includes it), with its notes.
report=$(awk '
    / (warning|error): / { keep = !seen[$0]++ }
    /^[^ ].*:[0-9]+:[0-9]+: note: / { if (!keep) next }
    keep' "$out")
count=$(grep -cE '^[^ ].*:[0-9]+:[0-9]+: (warning|error): ' <<<"$report" || true)
if ((count > 0)); then
    echo "$report"
    echo "run-clang-tidy: $count findings in ${#files[@]} files" >&2
    exit 1
fi
echo "run-clang-tidy: ${#files[@]} files, no finding"
