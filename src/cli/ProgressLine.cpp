#include "cli/ProgressLine.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

namespace {
constexpr std::chrono::milliseconds kRedrawInterval(100);

std::size_t TerminalWidth() {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

// Cuts the text to at most width bytes without splitting a UTF-8 character.
std::string Fit(const std::string& text, std::size_t width) {
    if (text.size() <= width)
        return text;
    std::size_t end = width;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}
}  // namespace

ProgressLine::ProgressLine() : m_enabled(isatty(STDERR_FILENO) == 1) {}

ProgressLine::~ProgressLine() {
    Clear();
}

bool ProgressLine::Due(bool force) const {
    if (!m_enabled)
        return false;
    return force || !m_shown || std::chrono::steady_clock::now() - m_lastDraw >= kRedrawInterval;
}

void ProgressLine::Show(const std::string& text, bool force) {
    if (!Due(force))
        return;
    const auto now = std::chrono::steady_clock::now();
    m_lastDraw = now;
    m_shown = true;
    // The last column stays free: writing into it makes some terminals wrap.
    const std::string line = Fit(text, TerminalWidth() - 1);
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    std::fflush(stderr);
}

void ProgressLine::Clear() {
    if (!m_shown)
        return;
    m_shown = false;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
}
