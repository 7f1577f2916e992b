#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "support/EventLoopRun.h"
#include "web/Type4Probe.h"

// One type 4 probe to its end through a pool of one, in the event loop. `stop`, asked every few
// milliseconds, abandons it, as does the bound: the result is then "ERROR" and the state keeps
// the labels of the item. Fills state for the labels otherwise.
inline std::string RunType4Probe(ProbeState& state, const std::string& item, const Type4Options& options,
                                 const std::function<bool()>& stop = {},
                                 std::chrono::milliseconds bound = std::chrono::seconds(60)) {
    auto done = std::make_shared<std::optional<ProbeState>>();
    Type4ProbePool pool(1, [done](Type4Outcome outcome) { *done = std::move(outcome.state); });
    pool.Submit(0, item, options);
    const bool ended = RunEventsUntil([&] { return done->has_value() || (stop && stop()); }, bound);
    if (ended && done->has_value()) {
        state = std::move(**done);
        return state.ProbeResult;
    }
    pool.AbandonAll();
    ProbeState labels = state;
    PrepareType4Probe(labels, item);
    state = std::move(labels);
    state.ProbeResult = "ERROR";
    return state.ProbeResult;
}
