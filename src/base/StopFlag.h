#pragma once

#include <cstdint>

// Process-wide stop request shared by the digest, the local scan and the creation:
// 0 run, -1 stop requested. Stop buttons only set it; the running loop sees it at its next test.
extern std::int16_t StopFlag;

inline bool StopRequested() {
    return StopFlag == -1;
}
