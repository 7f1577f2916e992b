#pragma once

#include <chrono>
#include <string>

// One line on standard error, redrawn in place while an operation runs. It is drawn only when
// standard error is a terminal, so scripts and logs stay quiet. Redraws come at most every
// 100 ms unless forced, and the text is cut to the terminal's width so it never wraps.
class ProgressLine {
public:
    ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    ~ProgressLine();

    void Show(const std::string& text, bool force = false);
    // Erases the line, so that other output starts at the left margin.
    void Clear();
    // Never draws again (--quiet).
    void Disable() {
        Clear();
        m_enabled = false;
    }

private:
    bool m_enabled;
    bool m_shown = false;
    std::chrono::steady_clock::time_point m_lastDraw{};
};
