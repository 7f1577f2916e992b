#pragma once

#include "base/StopToken.h"

class DigestPool;

// What an engine takes from its caller for one run. Each part may be missing: no token means
// nothing can stop the run, no pool means every digest runs on the calling thread alone. An
// engine never offers its caller a turn: a long run belongs on a worker thread.
struct RunContext {
    StopToken* stop = nullptr;
    DigestPool* pool = nullptr;

    bool StopRequested() const { return stop != nullptr && stop->Requested(); }
    void RequestStop() const {
        if (stop != nullptr)
            stop->Request();
    }
    // At the start of a run: a stop from before it is forgotten, unless the token is closed.
    void ResetStop() const {
        if (stop != nullptr)
            stop->Clear();
    }
};
