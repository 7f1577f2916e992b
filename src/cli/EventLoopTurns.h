#pragma once

#include <QCoreApplication>
#include <QEventLoop>

#include "base/ProgressSink.h"
#include "base/TurnThrottle.h"

// The command line's turn for the web scan: between the waits for its transfers the program's
// own events run here (the signal notifier that stops the scan), at most once per interval.
// The benchmarks that drive the engines without a window use it too.
class EventLoopTurns : public ProgressSink {
public:
    explicit EventLoopTurns(int throttleMs = 10) { m_throttle.SetIntervalMs(throttleMs); }

    bool Yield() override {
        if (QCoreApplication::instance() == nullptr || !m_throttle.Due())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return true;
    }
    void YieldThrice() override {
        if (Yield() && m_throttle.IntervalMs() == 0) {
            Yield();
            Yield();
        }
    }

private:
    TurnThrottle m_throttle;
};
