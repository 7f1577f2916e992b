#pragma once

#include "base/ProgressSink.h"
#include "base/StopToken.h"

class DigestPool;

// What an engine takes from its caller for one run. Each part may be missing: no sink means
// nobody waits for a turn, no token means nothing can stop the run, no pool means every digest
// runs on the calling thread alone.
struct RunContext {
    ProgressSink* sink = nullptr;
    StopToken* stop = nullptr;
    DigestPool* pool = nullptr;

    void Yield() const {
        if (sink != nullptr)
            sink->Yield();
    }
    void YieldThrice() const {
        if (sink != nullptr)
            sink->YieldThrice();
    }
    bool StopRequested() const { return stop != nullptr && stop->Requested(); }
    void RequestStop() const {
        if (stop != nullptr)
            stop->Request();
    }
    // At the start of a run: a stop from before it is forgotten, unless the window is closing.
    void ResetStop(bool closing) const {
        if (stop == nullptr)
            return;
        if (closing)
            stop->Request();
        else
            stop->Clear();
    }
};
