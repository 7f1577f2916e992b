#pragma once

#include <sys/stat.h>

#include <string>

#include "base/AppState.h"

// Small pieces the local engines share.

// Marks an engine as the running operation for the busy guard while it lives.
class RunningMark {
public:
    RunningMark(AppState& state, RunningOperation op) : m_state(state) { m_state.running = op; }
    ~RunningMark() { m_state.running = RunningOperation::None; }
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;

private:
    AppState& m_state;
};

// The busy guard's question, asked again by the engine itself: a front end that marked the
// operation as running before starting it is not refused.
inline bool OtherOperationRuns(const AppState& state, RunningOperation own) {
    return state.running != RunningOperation::None && state.running != own;
}

// Any entry at the path, also a hidden file or a dangling link.
inline bool EntryExists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}
