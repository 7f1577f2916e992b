#pragma once

#include <functional>
#include <string>
#include <vector>

#include "socket/CEventSocket.h"

// Processes events until the condition holds or the time is up.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

// Records the events of one socket in order ("Connect", "DataArrival 5", "CloseSocket", "Error 10061
// CEventSocket.PostSocket", ...) and runs the test's own handlers. A SocketError raised inside a
// handler is recorded as "Raised <number> <source>" instead of escaping into the event delivery.
class EventLog {
public:
    struct ErrorSeen {
        int number;
        std::string description;
        std::string source;
    };

    explicit EventLog(CEventSocket& socket);

    int Count(const std::string& prefix) const;
    bool Has(const std::string& prefix) const { return Count(prefix) > 0; }

    std::vector<std::string> events;
    std::vector<ErrorSeen> errors;
    std::function<void()> onConnect;
    std::function<void()> onClose;
    std::function<void(int)> onData;
    std::function<void(int)> onRequest;
    std::function<void(int, std::string*, bool*)> onError;

private:
    void Guard(const std::function<void()>& handler);
};

// A plain blocking listener on 127.0.0.1 with a port of the system's choice.
class PlainListener {
public:
    PlainListener();
    ~PlainListener();
    int Port() const { return m_port; }
    // The next connection (one that is already queued returns at once), or -1 after the timeout.
    int Accept(int timeoutMs = 5000);

private:
    int m_fd = -1;
    int m_port = 0;
};

// Plain blocking helpers on file descriptors.
int PlainConnect(int port);
bool SendAll(int fd, const std::string& bytes);
// Reads until `size` bytes came, the peer closed, or the time is up.
std::string RecvSome(int fd, std::size_t size, int timeoutMs = 5000);
// True when the peer closed the connection (a read answers end of stream) within the time.
bool PeerClosed(int fd, int timeoutMs = 5000);
// True when the peer closed or reset the connection (as a listener closed with callers still queued
// does) within the time.
bool PeerGone(int fd, int timeoutMs = 5000);
// A TCP port on 127.0.0.1 that nothing listens on.
int UnusedPort();
// The local port of a descriptor, and the port of its peer.
int LocalPortOf(int fd);
int PeerPortOf(int fd);

// Catches a SocketError from `action`; fails the test when nothing was raised.
SocketError Raised(const std::function<void()>& action);
