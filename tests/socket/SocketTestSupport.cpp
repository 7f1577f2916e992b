#include "SocketTestSupport.h"

#include "Loopback.h"

#include <gtest/gtest.h>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    // qWaitFor processes Qt events between checks, which is what lets socket events fire while a
    // test waits; it returns false if the timeout passes first.
    return QTest::qWaitFor(condition, timeoutMs);
}

// Each signal is logged before its hook runs, so a hook that inspects `events` already sees its
// own entry.
EventLog::EventLog(CEventSocket& socket) {
    QObject::connect(&socket, &CEventSocket::ConnectEvent, [this] {
        events.push_back("Connect");
        if (onConnect)
            Guard(onConnect);
    });
    QObject::connect(&socket, &CEventSocket::CloseSocketEvent, [this] {
        events.push_back("CloseSocket");
        if (onClose)
            Guard(onClose);
    });
    QObject::connect(&socket, &CEventSocket::DataArrival, [this](int total) {
        events.push_back("DataArrival " + std::to_string(total));
        if (onData)
            Guard([&] { onData(total); });
    });
    QObject::connect(&socket, &CEventSocket::ConnectionRequest, [this](int id) {
        events.push_back("ConnectionRequest");
        if (onRequest)
            Guard([&] { onRequest(id); });
    });
    QObject::connect(&socket, &CEventSocket::SendProgress, [this](int sent, int remaining) {
        events.push_back("SendProgress " + std::to_string(sent) + " " + std::to_string(remaining));
    });
    QObject::connect(&socket, &CEventSocket::SendComplete, [this] { events.push_back("SendComplete"); });
    QObject::connect(&socket, &CEventSocket::Error,
                     [this](int number, std::string* description, int, const std::string& source,
                            const std::string&, int, bool* cancelDisplay) {
                         events.push_back("Error " + std::to_string(number) + " " + source);
                         // The description is copied before the hook may change it through the
                         // pointer.
                         errors.push_back({number, *description, source});
                         if (onError)
                             Guard([&] { onError(number, description, cancelDisplay); });
                     });
}

// A SocketError thrown by a hook is recorded as "Raised <number> <source>" and goes no further, so
// it never reaches the signal's emitter; other exception types are not caught.
void EventLog::Guard(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const SocketError& e) {
        events.push_back("Raised " + std::to_string(e.Number()) + " " + e.Source());
    }
}

int EventLog::Count(const std::string& prefix) const {
    int count = 0;
    for (const auto& event : events) {
        // rfind from position 0 matches only at the start, so "Error" counts "Error 40020 ..."
        // entries but not entries that merely contain the word.
        if (event.rfind(prefix, 0) == 0)
            ++count;
    }
    return count;
}

namespace {

bool WaitReadable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    // True only when the descriptor has something to read, including a close or an error, before
    // the timeout; a timeout or a poll failure gives false.
    return ::poll(&p, 1, timeoutMs) > 0;
}

}  // namespace

PlainListener::PlainListener() {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = LoopbackAddress(0);
    if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_fd, 16) != 0) {
        ADD_FAILURE() << "cannot listen on 127.0.0.1";
    }
    m_port = LocalPortOf(m_fd);
}

PlainListener::~PlainListener() {
    ::close(m_fd);
}

int PlainListener::Accept(int timeoutMs) {
    if (!WaitReadable(m_fd, timeoutMs))
        return -1;
    // Returns -1 when nothing was queued within the timeout, so a zero timeout only picks up
    // connections already waiting.
    return ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
}

int PlainConnect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = LoopbackAddress(port);
    // Over loopback, a blocking connect completes once the server queues the connection, before
    // any accept.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the test process.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        // An error or a zero-byte send stops the loop with false; partial sends simply continue
        // from where they stopped.
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string RecvSome(int fd, std::size_t size, int timeoutMs) {
    std::string bytes;
    char buffer[65536];
    // Stops early on a timeout, end of stream or error, so the result may be shorter than `size`;
    // each read is capped at the bytes still wanted.
    while (bytes.size() < size && WaitReadable(fd, timeoutMs)) {
        const ssize_t n = ::recv(fd, buffer, std::min(sizeof buffer, size - bytes.size()), 0);
        if (n <= 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

bool PeerClosed(int fd, int timeoutMs) {
    char byte = 0;
    // True only for an orderly end of stream, where recv returns 0; pending data or a reset gives
    // false.
    return WaitReadable(fd, timeoutMs) && ::recv(fd, &byte, 1, 0) == 0;
}

bool PeerGone(int fd, int timeoutMs) {
    char byte = 0;
    // Also accepts recv returning -1, such as a connection reset, in addition to an orderly close.
    return WaitReadable(fd, timeoutMs) && ::recv(fd, &byte, 1, 0) <= 0;
}

int UnusedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = LoopbackAddress(0);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << "no free port";
    // The port is released when the descriptor closes, so another process may take it before the
    // caller uses it.
    const int port = LocalPortOf(fd);
    ::close(fd);
    return port;
}

namespace {

int PortOf(int fd, bool peer) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    auto* raw = reinterpret_cast<sockaddr*>(&address);
    // The return value is not checked; on failure, the zero-initialized address yields port 0.
    if (peer) {
        ::getpeername(fd, raw, &length);
    } else {
        ::getsockname(fd, raw, &length);
    }
    return ntohs(address.sin_port);
}

}  // namespace

int LocalPortOf(int fd) {
    return PortOf(fd, false);
}
int PeerPortOf(int fd) {
    return PortOf(fd, true);
}

SocketError Raised(const std::function<void()>& action) {
    try {
        action();
    } catch (const SocketError& e) {
        return e;
    }
    // When nothing was thrown, the failure is recorded and an empty error with number 0 is
    // returned, so the caller's checks on it fail as well.
    ADD_FAILURE() << "no error was raised";
    return SocketError(0, "", "");
}
