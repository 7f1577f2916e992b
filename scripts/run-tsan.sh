#!/usr/bin/env bash
# Builds the digest, local-engine and command-line tests with ThreadSanitizer into build-tsan/
# and runs them: the digest's worker threads must share nothing without a lock.
# Any data race reported fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

if [ ! -f build-tsan/CMakeCache.txt ]; then
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOVREX_WERROR=ON "${launcher[@]}" \
        -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread"
fi
find build-tsan -path '*_autogen/timestamp' -delete 2>/dev/null || true
# The panels' tests stay out: Qt, not built with ThreadSanitizer, runs pooled threads of its own
# (font loading) whose locking it cannot see, and the digest's workers never touch Qt.
# NewFilesCliTest runs only dovrex-cli children: the list read beside the walk in each of them.
tests=(DigestTest ParallelDigestTest LocalEnginesTest CliDvxnTest CreateScanCliTest NewFilesCliTest)
cmake --build build-tsan -j"$(nproc)" --target dovrex-cli "${tests[@]}"

export QT_QPA_PLATFORM=offscreen
# halt_on_error: the first race ends the test with a failure instead of a line in a long log.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
# Qt's QProcess starts its children with clone(), which ThreadSanitizer does not intercept: from
# then on it misses the test thread's own locks and reports races on every mutex that thread
# shares with a worker. These two tests run the engines in the test process after starting the
# command line, so they run in the other builds only; the engines' threads are checked here by
# LocalEnginesTest in-process and by every dovrex-cli child the other tests start.
export GTEST_FILTER="-CreateScanCliTest.CreateWritesWhatTheEngineWrites:CreateScanCliTest.ScanWritesWhatTheEngineWrites"
pattern=$(IFS='|'; echo "^(${tests[*]})\$")
ctest --test-dir build-tsan --output-on-failure -R "$pattern"
