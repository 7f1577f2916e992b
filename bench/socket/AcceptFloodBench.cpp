// A caller connects to a listening CEventSocket and streams without pause; the ConnectionRequest
// handler accepts it and every DataArrival handler takes the bytes with GetData. Prints the longest
// time one event held the event loop (Accept included), as wall time and as this thread's processor
// time (wall time less what the machine's scheduler gave to others), the longest gap between the
// ticks of a 1 ms timer, the throughput and the peak resident memory. Targets: no event longer than
// 20 ms (wall), peak resident memory under 64 MB.
//
//   bench_accept_flood [megabytes=1024]

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "socket/CEventSocket.h"
#include "socket/Loopback.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double ThreadCpuMs() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Times every event the loop hands out: as long as one runs, the loop is blocked.
class TimedApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        const auto start = Clock::now();
        const double cpuStart = ThreadCpuMs();
        const bool handled = QCoreApplication::notify(receiver, event);
        longestEventMs = std::max(longestEventMs, MillisecondsSince(start));
        longestEventCpuMs = std::max(longestEventCpuMs, ThreadCpuMs() - cpuStart);
        return handled;
    }

    double longestEventMs = 0;
    double longestEventCpuMs = 0;
};

// Peak resident memory of this process in MB.
double PeakResidentMB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return -1;
}

// Connects to the port and streams `total` bytes without pause, then closes.
void Stream(int port, std::size_t total) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = LoopbackAddress(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        std::perror("connect");
        std::exit(2);
    }
    const std::string block(1 << 20, 'x');
    std::size_t sent = 0;
    while (sent < total) {
        const ssize_t n = ::send(fd, block.data(), std::min(block.size(), total - sent), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    TimedApplication app(argc, argv);
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
    const std::size_t total = megabytes << 20;

    CEventSocket listener;
    CEventSocket accepted;
    QEventLoop loop;
    std::size_t received = 0;
    double acceptMs = 0;
    QObject::connect(&listener, &CEventSocket::ConnectionRequest, [&](int id) {
        const auto start = Clock::now();
        accepted.Accept(id);
        acceptMs = MillisecondsSince(start);
    });
    QObject::connect(&accepted, &CEventSocket::DataArrival, [&](int) {
        SocketValue bytes;
        received += static_cast<std::size_t>(accepted.GetData(bytes));
    });
    QObject::connect(&accepted, &CEventSocket::CloseSocketEvent, &loop, &QEventLoop::quit);
    const auto onError = [&](int number, std::string* description, int, const std::string& source,
                             const std::string&, int, bool*) {
        std::fprintf(stderr, "error %d %s (%s)\n", number, description->c_str(), source.c_str());
        loop.quit();
    };
    QObject::connect(&accepted, &CEventSocket::Error, onError);
    QObject::connect(&listener, &CEventSocket::Error, onError);
    listener.Listen();

    double longestGapMs = 0;
    auto lastTick = Clock::now();
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGapMs = std::max(longestGapMs, MillisecondsSince(lastTick));
        lastTick = Clock::now();
    });
    ticker.start(1);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);  // a bound, should the stream stall

    const auto start = Clock::now();
    std::thread streamer(Stream, listener.LocalPort(), total);
    loop.exec();
    const double seconds = MillisecondsSince(start) / 1000.0;
    ticker.stop();
    accepted.CloseSocket();
    streamer.join();

    const double peakMB = PeakResidentMB();
    std::printf("%zu MB streamed into an accepted socket in %.2f s (%.0f MB/s), %zu bytes received\n",
                megabytes, seconds, static_cast<double>(received) / (1 << 20) / seconds, received);
    std::printf(
        "Accept: %.2f ms; longest event: %.2f ms wall (target <= 20), %.2f ms processor; longest 1 ms "
        "timer gap: %.2f ms\n",
        acceptMs, app.longestEventMs, app.longestEventCpuMs, longestGapMs);
    std::printf("peak resident memory: %.1f MB (target < 64)\n", peakMB);
    const bool met = received == total && app.longestEventMs <= 20 && peakMB < 64;
    return met ? 0 : 1;
}
