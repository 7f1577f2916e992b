#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "base/FlsLock.h"

// The list held by another process, as another scan or command holds it: a child process takes
// its lock and waits until the test ends (or Kill). Pid() is 0 when the child could not take it.
class ForeignListLock {
public:
    explicit ForeignListLock(const std::string& flsPath) {
        int ends[2] = {-1, -1};
        if (pipe(ends) != 0)
            return;
        const pid_t child = fork();
        if (child == 0) {
            close(ends[0]);
            const auto taken = FlsLock::Take(flsPath);
            const char held = taken && taken->Held() ? 1 : 0;
            [[maybe_unused]] const ssize_t written = write(ends[1], &held, 1);
            for (;;)
                pause();
        }
        close(ends[1]);
        char held = 0;
        if (child > 0 && read(ends[0], &held, 1) == 1 && held == 1)
            m_pid = child;
        else if (child > 0)
            Reap(child);
        close(ends[0]);
    }
    ~ForeignListLock() { Kill(); }
    ForeignListLock(const ForeignListLock&) = delete;
    ForeignListLock& operator=(const ForeignListLock&) = delete;

    pid_t Pid() const { return m_pid; }
    // The holder dies at once, as under kill -9.
    void Kill() {
        if (m_pid > 0)
            Reap(m_pid);
        m_pid = 0;
    }

private:
    static void Reap(pid_t pid) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid_t m_pid = 0;
};
