// A burst of callers: 200 non-blocking connects to a listening CEventSocket at once, each accepted
// in the ConnectionRequest handler. Runs with a backlog of 128 and then with the default of 5, and
// prints how many were accepted within 1 s and within the run's bound (3 s). Target: with 128, all
// 200 within 1 s.
//
//   bench_accept_burst [callers=200]

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "socket/CEventSocket.h"
#include "socket/Loopback.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBoundMs = 3000;

// Opens `count` connections to the port at once and holds them until `done`.
void Burst(int port, int count, const std::atomic<bool>& done) {
    std::vector<int> fds;
    const sockaddr_in address = LoopbackAddress(port);
    for (int i = 0; i < count; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        // Non-blocking: it answers EINPROGRESS; the listener's accepts are what is measured.
        static_cast<void>(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address));
        fds.push_back(fd);
    }
    while (!done)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (const int fd : fds)
        ::close(fd);
}

struct Result {
    int withinOneSecond = 0;
    int withinBound = 0;
    double lastMs = 0;  // when the last one was accepted
};

Result Run(int backlog, int callers) {
    CEventSocket listener;
    std::vector<std::unique_ptr<CEventSocket>> accepted;
    QEventLoop loop;
    Result result;
    const auto start = Clock::now();
    QObject::connect(&listener, &CEventSocket::ConnectionRequest, [&](int id) {
        accepted.push_back(std::make_unique<CEventSocket>());
        accepted.back()->Accept(id);
        result.lastMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (result.lastMs <= 1000)
            ++result.withinOneSecond;
        if (static_cast<int>(accepted.size()) == callers)
            loop.quit();
    });
    listener.Listen(backlog);
    std::atomic<bool> done{false};
    std::thread callersThread(Burst, listener.LocalPort(), callers, std::cref(done));
    QTimer::singleShot(kBoundMs, &loop, &QEventLoop::quit);
    loop.exec();
    result.withinBound = static_cast<int>(accepted.size());
    done = true;
    callersThread.join();
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int callers = argc > 1 ? std::atoi(argv[1]) : 200;
    bool met = false;
    for (const int backlog : {128, CEventSocket::kDefaultBacklog}) {
        const Result r = Run(backlog, callers);
        std::printf("backlog %3d: %d of %d accepted within 1 s, %d within %d s (last at %.0f ms)\n", backlog,
                    r.withinOneSecond, callers, r.withinBound, kBoundMs / 1000, r.lastMs);
        if (backlog == 128)
            met = r.withinOneSecond == callers;
    }
    std::printf("target: all %d within 1 s with backlog 128: %s\n", callers, met ? "met" : "missed");
    return met ? 0 : 1;
}
