#pragma once

#include <functional>
#include <string>

#include "base/RunContext.h"

// The web creation panel's second way: a list made from the live site rather than from a copy of
// it. The network library does the work; the panel knows it only through this interface, which
// the window hands it. Start returns at once; `finished` is called once, from the event loop.
class LiveSiteCreation {
public:
    struct Progress {
        int found = 0;
        int measured = 0;
        int pagesRead = 0;
        std::string current;
    };
    struct Outcome {
        enum class Kind { Done, Stopped, Failed };
        Kind kind = Kind::Done;
        std::string message;  // why it failed, for the user
        int rows = 0;
        int errors = 0;
    };

    virtual ~LiveSiteCreation() = default;
    // Lists the site at url, reading pages up to depth links away, and writes the type 4 list to
    // path (never half written).
    virtual void Start(const std::string& url, int depth, const std::string& path, const RunContext& context,
                       std::function<void(const Progress&)> progress,
                       std::function<void(const Outcome&)> finished) = 0;
    // Ends at once; nothing is written.
    virtual void Stop() = 0;
};
