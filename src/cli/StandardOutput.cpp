#include "cli/StandardOutput.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "base/SystemErrorText.h"

namespace {
// errno of the first failed flush; stdio forgets it once the buffer is dropped.
int g_firstError = 0;

// A pipe whose reader has gone reports an error on poll, whatever was written before.
bool ReaderGone() {
    pollfd out{STDOUT_FILENO, POLLOUT, 0};
    return ::poll(&out, 1, 0) == 1 && (out.revents & POLLERR) != 0;
}
}  // namespace

void IgnoreBrokenPipeSignal() {
    std::signal(SIGPIPE, SIG_IGN);
}

bool FlushStandardOutput() {
    errno = 0;
    if (std::fflush(stdout) != 0 && g_firstError == 0)
        g_firstError = errno != 0 ? errno : EIO;
    return std::ferror(stdout) == 0;
}

std::optional<std::string> StandardOutputFailure() {
    if (FlushStandardOutput())
        return std::nullopt;
    if (g_firstError == 0 && ReaderGone())
        g_firstError = EPIPE;
    return g_firstError != 0 ? SystemErrorText(g_firstError) : std::string("a write failed");
}
