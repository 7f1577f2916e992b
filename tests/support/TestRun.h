#pragma once

#include <memory>

#include "base/RunContext.h"
#include "local/DigestPool.h"

// What a test hands an engine for one run: its own stop token and a
// digest pool of the given number of workers (none for 1). Nothing outlives the test.
class TestRun {
public:
    explicit TestRun(int threads = 1) : m_pool(MakeDigestPool(threads)) {}

    RunContext Context() { return {&m_stop, m_pool.get()}; }
    StopToken& Stop() { return m_stop; }
    DigestPool* Pool() { return m_pool.get(); }

private:
    StopToken m_stop;
    std::unique_ptr<DigestPool> m_pool;
};
