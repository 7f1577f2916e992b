// Receives the same loopback stream twice per round: once through CEventSocket (GetData in every
// DataArrival), once through a plain blocking recv loop with the same chunk size. Prints both
// throughputs and their ratio; the target is a ratio of at least 0.5.
//
//   bench_socket_stream [megabytes=200] [rounds=3]

#include <QCoreApplication>
#include <QEventLoop>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "socket/CEventSocket.h"
#include "socket/Loopback.h"

namespace {

using Clock = std::chrono::steady_clock;

// Accepts one connection, streams `total` bytes into it and closes it.
class StreamServer {
public:
    // Binds a loopback listener and reads back the bound port with getsockname. The serving thread
    // starts last, so m_fd and m_port are already set when Serve runs.
    explicit StreamServer(std::size_t total) : m_total(total) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = LoopbackAddress(0);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_fd, 4) != 0) {
            std::perror("listen");
            std::exit(2);
        }
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    // join waits for Serve, which blocks in accept. Each server therefore needs one client to
    // connect before it is destroyed.
    ~StreamServer() {
        m_thread.join();
        ::close(m_fd);
    }
    int Port() const { return m_port; }

private:
    // Sends whole 1 MB blocks and trims the last one. For a 2.5 MB total that is 1 MB, 1 MB, then
    // 0.5 MB. A short send adds only the r bytes it wrote. Closing the client gives the reader end
    // of stream, which ends both receiving runs.
    void Serve() {
        const int client = ::accept(m_fd, nullptr, nullptr);
        const std::string block(1 << 20, 'x');
        std::size_t sent = 0;
        while (sent < m_total) {
            const std::size_t n = std::min(block.size(), m_total - sent);
            const ssize_t r = ::send(client, block.data(), n, MSG_NOSIGNAL);
            // MSG_NOSIGNAL makes a vanished reader show up as an error return here instead of
            // SIGPIPE. That error, or a zero result, ends the stream early.
            if (r <= 0)
                break;
            sent += static_cast<std::size_t>(r);
        }
        ::close(client);
    }

    std::size_t m_total;
    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
};

// chunk carries the event socket's receive size over to the plain run, so both read with the same
// buffer size.
struct Run {
    double seconds = 0;
    std::size_t bytes = 0;
    int chunk = 0;
};

// The clock starts before Connect, so connection setup is timed, just as the plain run starts its
// clock before socket().
Run EventSocketRun(std::size_t total) {
    StreamServer server(total);
    CEventSocket socket;
    QEventLoop loop;
    Run run;
    QObject::connect(&socket, &CEventSocket::DataArrival, [&](int) {
        SocketValue data;
        run.bytes += static_cast<std::size_t>(socket.GetData(data));
    });
    // The server's close raises CloseSocketEvent. That is the normal end of the run.
    QObject::connect(&socket, &CEventSocket::CloseSocketEvent, [&] {
        socket.CloseSocket();
        loop.quit();
    });
    QObject::connect(&socket, &CEventSocket::Error,
                     [&](int number, std::string* description, int, const std::string& source,
                         const std::string&, int, bool*) {
                         std::fprintf(stderr, "error %d %s (%s)\n", number, description->c_str(),
                                      source.c_str());
                         loop.quit();
                     });
    const auto start = Clock::now();
    socket.Connect("127.0.0.1", server.Port());
    run.chunk = socket.RecvChunkSize();
    loop.exec();
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return run;
}

// Blocking recv loop. A return of 0 means the server closed, and a negative one is an error;
// either ends the run with the bytes counted so far.
Run PlainRecvRun(std::size_t total, int chunk) {
    StreamServer server(total);
    Run run;
    run.chunk = chunk;
    std::string buffer(static_cast<std::size_t>(chunk), '\0');
    const auto start = Clock::now();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = LoopbackAddress(server.Port());
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        std::perror("connect");
        std::exit(2);
    }
    for (;;) {
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n <= 0)
            break;
        run.bytes += static_cast<std::size_t>(n);
    }
    ::close(fd);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return run;
}

// Counts MiB per second: 200 MiB in 0.5 s gives 400.
double MBps(const Run& run) {
    return static_cast<double>(run.bytes) / (1024.0 * 1024.0) / run.seconds;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const std::size_t total = megabytes * 1024 * 1024;

    double bestOurs = 0;
    double bestPlain = 0;
    // Each round starts fresh servers for both runs. The best rate of each method is kept on its
    // own, so the two bests may come from different rounds.
    for (int round = 1; round <= rounds; ++round) {
        const Run ours = EventSocketRun(total);
        const Run plain = PlainRecvRun(total, ours.chunk);
        // A short stream exits with 2, apart from the 1 that marks a missed ratio.
        if (ours.bytes != total || plain.bytes != total) {
            std::fprintf(stderr, "incomplete stream: %zu and %zu of %zu bytes\n", ours.bytes, plain.bytes,
                         total);
            return 2;
        }
        std::printf("round %d: event socket %.0f MB/s, plain recv %.0f MB/s (chunk %d bytes)\n", round,
                    MBps(ours), MBps(plain), ours.chunk);
        bestOurs = std::max(bestOurs, MBps(ours));
        bestPlain = std::max(bestPlain, MBps(plain));
    }
    // Best rates of 900 and 1500 MB/s give 0.6, which meets the 0.5 target and exits 0.
    const double ratio = bestOurs / bestPlain;
    std::printf(
        "%zu MB stream, best of %d: event socket %.0f MB/s, plain recv %.0f MB/s, ratio %.2f (target >= "
        "0.5)\n",
        megabytes, rounds, bestOurs, bestPlain, ratio);
    return ratio >= 0.5 ? 0 : 1;
}
