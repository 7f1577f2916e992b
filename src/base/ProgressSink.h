#pragma once

// Where a long operation offers its caller a turn: the window repaints and handles a click on
// Stop there, the command line may redraw its progress line. The engines call it between their
// steps and never run an event loop themselves.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;

    // The caller may take its turn now. Returns whether it did (a sink may skip calls that come
    // sooner than it wants them).
    virtual bool Yield() = 0;
    // The long loops offer three turns per entry or row; a throttling sink may skip the other two
    // when it skipped the first.
    virtual void YieldThrice() {
        Yield();
        Yield();
        Yield();
    }
};
