#pragma once

#include <functional>

// Where the Main panel's long steps run. The body runs off the window's thread and touches no
// shared state; what it returns runs afterwards on the window's thread. By default both run at
// once on the calling thread (the command line, the core's tests); the window runs the body as a
// job on a worker thread.
class MainJobRunner {
public:
    virtual ~MainJobRunner() = default;
    // By value: the window's runner keeps the body for its worker.
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    virtual void Run(std::function<std::function<void()>()> body) { body()(); }
};
