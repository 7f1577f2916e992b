#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <memory>

#include "base/RunContext.h"
#include "local/DigestPool.h"

// A sink that runs the waiting Qt events at every turn (timers that stop a run, clicks) and
// counts the turns it was offered.
class PumpingSink : public ProgressSink {
public:
    bool Yield() override {
        ++m_turns;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return true;
    }
    int Turns() const { return m_turns; }

private:
    int m_turns = 0;
};

// What a test hands an engine for one run: its own stop token, a sink that runs events, and a
// digest pool of the given number of workers (none for 1). Nothing outlives the test.
class TestRun {
public:
    explicit TestRun(int threads = 1) : m_pool(MakeDigestPool(threads)) {}

    RunContext Context() { return {&m_sink, &m_stop, m_pool.get()}; }
    StopToken& Stop() { return m_stop; }
    PumpingSink& Sink() { return m_sink; }
    DigestPool* Pool() { return m_pool.get(); }

private:
    StopToken m_stop;
    PumpingSink m_sink;
    std::unique_ptr<DigestPool> m_pool;
};
