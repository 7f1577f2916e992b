#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ and runs
# every test there, so that a memory fault or undefined behaviour fails; then builds the libFuzzer
# targets with clang into build-fuzz/ and runs each from its seed corpus: the FLS reader and the
# analysis for FUZZ_SECONDS (default 60, corpus tests/fuzz/corpus/), and the parsers that servers
# feed (the type 1 response reader, the header value lookup, the type 4 size decision) and the
# exclusion rules for WEB_FUZZ_SECONDS each (default 25, corpora tests/fuzz/corpus-<target>/), and
# the multi-buffer MD5 against OpenSSL's for MD5_FUZZ_SECONDS (default 20, no corpus); last, the
# digest and local engine tests under ThreadSanitizer (scripts/run-tsan.sh).
# ccache is used when it is installed, never required.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

FUZZ_SECONDS=${FUZZ_SECONDS:-60}
WEB_FUZZ_SECONDS=${WEB_FUZZ_SECONDS:-25}
MD5_FUZZ_SECONDS=${MD5_FUZZ_SECONDS:-20}
web_fuzz_targets=(type1_response_fuzz header_value_fuzz type4_size_fuzz exclude_rules_fuzz)
launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
sanitize="-fsanitize=address,undefined -fno-omit-frame-pointer"

# Unoptimised: it builds fastest, and the warnings are the normal build's business.
if [ ! -f build-asan/CMakeCache.txt ]; then
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDOVREX_BENCH=OFF "${launcher[@]}" \
        -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_EXE_LINKER_FLAGS="$sanitize"
fi
find build-asan -path '*_autogen/timestamp' -delete 2>/dev/null || true
cmake --build build-asan -j"$(nproc)"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A failing test does not keep the fuzzer from running: both verdicts count at the end.
tests_status=0
ctest --test-dir build-asan --output-on-failure -j"$(nproc)" || tests_status=$?

if [ ! -f build-fuzz/CMakeCache.txt ]; then
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DDOVREX_FUZZ=ON -DDOVREX_TESTS=OFF -DDOVREX_BENCH=OFF "${launcher[@]}"
fi
find build-fuzz -path '*_autogen/timestamp' -delete 2>/dev/null || true
cmake --build build-fuzz -j"$(nproc)" --target fls_fuzz "${web_fuzz_targets[@]}" md5_lanes_fuzz

# New inputs go to a scratch folder, so the corpus in the repository stays as it is; an input
# that makes the target fail is kept in build-fuzz/crashes/ and fails this script.
# In memory where the machine has /dev/shm: every input is written, read and rewritten with fsync.
work=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p build-fuzz/crashes "$work/corpus" "$work/tmp"
TMPDIR="$work/tmp" build-fuzz/tests/fuzz/fls_fuzz -max_total_time="$FUZZ_SECONDS" -max_len=4096 \
    -print_final_stats=1 -artifact_prefix=build-fuzz/crashes/ "$work/corpus" tests/fuzz/corpus
for target in "${web_fuzz_targets[@]}"; do
    mkdir -p "$work/corpus-$target"
    build-fuzz/tests/fuzz/"$target" -max_total_time="$WEB_FUZZ_SECONDS" -max_len=4096 -print_final_stats=1 \
        -artifact_prefix=build-fuzz/crashes/"$target"- "$work/corpus-$target" tests/fuzz/corpus-"$target"
done
mkdir -p "$work/corpus-md5_lanes_fuzz"
build-fuzz/tests/fuzz/md5_lanes_fuzz -max_total_time="$MD5_FUZZ_SECONDS" -max_len=512 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/crashes/md5_lanes_fuzz- "$work/corpus-md5_lanes_fuzz"
# The digest's worker threads under ThreadSanitizer (its own build folder, build-tsan/).
tsan_status=0
bash scripts/run-tsan.sh || tsan_status=$?
if [ "$tests_status" -ne 0 ]; then
    echo "run-sanitizers: tests failed under the sanitizers (see above)" >&2
    exit "$tests_status"
fi
if [ "$tsan_status" -ne 0 ]; then
    echo "run-sanitizers: tests failed under ThreadSanitizer (see above)" >&2
    exit "$tsan_status"
fi
