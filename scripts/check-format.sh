#!/usr/bin/env bash
# Fails when a C++ file under src, tests, bench or tools differs from what clang-format makes of
# it with the repository's .clang-format, and lists those files. The version is pinned, since
# another clang-format may format the same file differently.
# Usage: check-format.sh (from anywhere); scripts/install-deps.sh installs clang-format-14.
set -euo pipefail
cd "$(dirname "$0")/.."
format=clang-format-14
if ! command -v "$format" >/dev/null 2>&1; then
    echo "check-format: $format is not installed (scripts/install-deps.sh installs it)" >&2
    exit 2
fi

mapfile -d '' files < <(find src tests bench tools -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
drifting=()
for file in "${files[@]}"; do
    "$format" --style=file --dry-run --Werror "$file" >/dev/null 2>&1 || drifting+=("$file")
done
if [ ${#drifting[@]} -ne 0 ]; then
    echo "check-format: ${#drifting[@]} of ${#files[@]} files differ from $format's layout:" >&2
    printf '  %s\n' "${drifting[@]}" >&2
    echo "check-format: run '$format -i' on them" >&2
    exit 1
fi
echo "check-format: ${#files[@]} files as $format lays them out"
