/*
 * Exercises the server side of CEventSocket over real loopback connections: binding, listening,
 * connection requests, accepting them, and releasing ports. The Listening fixture starts a
 * listener on a port the system picks and logs its events and those of a spare `accepted` socket.
 * Plain clients from the support helpers connect, send and close outside the event loop, and
 * WaitFor runs that loop until the expected event is logged. Most tests then check the order of
 * logged events, the socket states, and that the module's pending-accept, registry and instance
 * counts return to their earlier values.
 */
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <chrono>
#include <memory>
#include <thread>

#include "support/TempDir.h"

#include "Loopback.h"
#include "SocketTestSupport.h"
#include "socket/modEventSockets.h"

namespace {

// True when a plain socket, without SO_REUSEADDR, cannot bind the port on 127.0.0.1.
bool PlainBindRefused(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = LoopbackAddress(port);
    // errno is read only when bind failed, so a successful bind yields false regardless of any
    // stale errno.
    const bool refused =
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno == EADDRINUSE;
    ::close(fd);
    return refused;
}

// The queue length the platform gives a listening descriptor.
int BacklogOf(int fd) {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return -1;
    return static_cast<int>(info.tcpi_sacked);  // a listener's maximum backlog
}

// A listening socket on a port of the system's choice, with its events recorded.
class Listening : public ::testing::Test {
protected:
    void SetUp() override {
        // Remote fields set before listening are what the listener must show again once a
        // connection request has been handled.
        listener.SetRemoteHost("earlier host");
        listener.SetRemotePort(4242);
        listener.Listen();
        ASSERT_EQ(listener.State(), SocketState::Listening);
        // Listening without a local port takes one from the system, so a zero here would mean no
        // bind happened.
        ASSERT_NE(listener.LocalPort(), 0);
    }
    // A plain client that connects and then sends (and closes) before any event is handled.
    int Client(const std::string& sendFirst = {}, bool closeAfter = false) {
        const int fd = PlainConnect(listener.LocalPort());
        EXPECT_GE(fd, 0);
        if (!sendFirst.empty()) {
            EXPECT_TRUE(SendAll(fd, sendFirst));
        }
        if (closeAfter)
            ::close(fd);
        // A client that was closed here returns -1, so callers must not close it again.
        return closeAfter ? -1 : fd;
    }

    CEventSocket listener;
    EventLog listenerLog{listener};
    CEventSocket accepted;
    EventLog acceptedLog{accepted};
};

}  // namespace

TEST_F(Listening, AcceptedConnectionCarriesDataBothWays) {
    std::string callerIP;
    std::string callerHost = "not seen";
    int callerPort = 0;
    bool acceptInHandler = false;
    listenerLog.onRequest = [&](int id) {
        // Inside the request handler, the listener's remote fields describe the caller: no host
        // name, the loopback address, and the client's own local port.
        callerHost = listener.RemoteHost();
        callerIP = listener.RemoteHostIP();
        callerPort = listener.RemotePort();
        accepted.Accept(id);
        // Accept delivers the connection at once, so the new socket is already Connected before
        // the handler returns.
        acceptInHandler = accepted.State() == SocketState::Connected;
    };
    const int client = Client();
    // WaitFor keeps the Qt loop running, which is how the listener's readiness turns into a
    // ConnectionRequest event at all.
    ASSERT_TRUE(WaitFor([&] { return listenerLog.Has("ConnectionRequest"); }));
    EXPECT_TRUE(acceptInHandler);
    EXPECT_EQ(callerHost, "");
    EXPECT_EQ(callerIP, "127.0.0.1");
    EXPECT_EQ(callerPort, LocalPortOf(client));
    // Afterwards the listener shows its earlier remote fields again and still listens.
    EXPECT_EQ(listener.RemoteHost(), "earlier host");
    EXPECT_EQ(listener.RemoteHostIP(), "");
    EXPECT_EQ(listener.RemotePort(), 4242);
    EXPECT_EQ(listener.State(), SocketState::Listening);
    EXPECT_EQ(accepted.RemotePort(), LocalPortOf(client));
    EXPECT_EQ(accepted.LocalPort(), listener.LocalPort());
    EXPECT_FALSE(accepted.IsAcceptPlaceholder());
    EXPECT_EQ(modEventSockets::PendingAcceptCount(), 0);

    ASSERT_TRUE(SendAll(client, "ping"));
    ASSERT_TRUE(WaitFor([&] { return acceptedLog.Has("DataArrival"); }));
    SocketValue text("");
    accepted.GetData(text);
    EXPECT_EQ(text, SocketValue("ping"));
    accepted.SendData("pong");
    EXPECT_EQ(RecvSome(client, 4), "pong");
    ::close(client);
    ASSERT_TRUE(WaitFor([&] { return acceptedLog.Has("CloseSocket"); }));
    // The peer's close appears as a CloseSocket event after the send's progress and completion
    // events.
    EXPECT_EQ(acceptedLog.events,
              (std::vector<std::string>{"DataArrival 4", "SendProgress 4 0", "SendComplete", "CloseSocket"}));
    // A close from the peer leaves the socket in the Closing state until the program closes it
    // itself.
    EXPECT_EQ(accepted.State(), SocketState::Closing);
}

TEST_F(Listening, DataSentBeforeAcceptArrivesInOneEventInsideAccept) {
    std::vector<std::string> insideAccept;
    listenerLog.onRequest = [&](int id) {
        accepted.Accept(id);
        insideAccept = acceptedLog.events;
    };
    const int client = Client("early bytes");
    ASSERT_TRUE(WaitFor([&] { return listenerLog.Has("ConnectionRequest"); }));
    // The 11 bytes of "early bytes" sent before the accept are reported as a single DataArrival
    // event raised inside Accept itself.
    EXPECT_EQ(insideAccept, (std::vector<std::string>{"DataArrival 11"}));
    EXPECT_EQ(accepted.State(), SocketState::Connected);
    ::close(client);
}

TEST_F(Listening, DataAndCloseBeforeAcceptLeaveTheAcceptingSocketClosing) {
    std::vector<std::string> insideAccept;
    std::string inClose;
    acceptedLog.onClose = [&] {
        SocketValue text("");
        // Data that arrived before the peer closed can still be read in the close handler;
        // PeekData leaves it in place.
        accepted.PeekData(text);
        inClose = text.Bytes();
    };
    listenerLog.onRequest = [&](int id) {
        accepted.Accept(id);
        insideAccept = acceptedLog.events;
    };
    Client("bye", true);
    ASSERT_TRUE(WaitFor([&] { return listenerLog.Has("ConnectionRequest"); }));
    // Both events fire inside Accept, the data first, so the close handler above still finds
    // "bye".
    EXPECT_EQ(insideAccept, (std::vector<std::string>{"DataArrival 3", "CloseSocket"}));
    EXPECT_EQ(inClose, "bye");
    EXPECT_EQ(accepted.State(), SocketState::Closing);
    accepted.CloseSocket();
    EXPECT_EQ(accepted.State(), SocketState::Closed);
}

// With no onRequest hook, nobody accepts the request, and the module closes the pending connection
// itself.
TEST_F(Listening, RequestLeftAloneIsClosedAndNobodyKeepsIt) {
    const int registered = modEventSockets::RegisteredSocketCount();
    const int client = Client();
    ASSERT_TRUE(WaitFor([&] { return listenerLog.Has("ConnectionRequest"); }));
    EXPECT_TRUE(PeerClosed(client));
    EXPECT_EQ(modEventSockets::PendingAcceptCount(), 0);
    EXPECT_EQ(modEventSockets::RegisteredSocketCount(), registered);
    // A placeholder object for the pending request would raise the instance count, so 2 shows none
    // survived the request.
    EXPECT_EQ(modEventSockets::InstanceCount(), 2);  // the listener and `accepted`; no placeholder left
    ::close(client);

    // The listener goes on serving: a second caller is accepted.
    listenerLog.onRequest = [&](int id) { accepted.Accept(id); };
    const int second = Client();
    ASSERT_TRUE(WaitFor([&] { return listenerLog.Count("ConnectionRequest") == 2; }));
    EXPECT_EQ(accepted.State(), SocketState::Connected);
    ::close(second);
}

TEST_F(Listening, AcceptRefusedInTheHandlerClosesTheRequest) {
    CEventSocket busy;
    busy.Bind();
    // `busy` is already bound, so Accept raises 40020; the log's Guard catches that and records it
    // as "Raised".
    listenerLog.onRequest = [&](int id) { busy.Accept(id); };
    const int client = Client();
    ASSERT_TRUE(WaitFor([&] { return listenerLog.Has("ConnectionRequest"); }));
    EXPECT_EQ(listenerLog.events,
              (std::vector<std::string>{"ConnectionRequest", "Raised 40020 CEventSocket.Accept"}));
    EXPECT_TRUE(PeerClosed(client));
    // The failed Accept leaves the busy socket as it was, and the refused caller sees an orderly
    // close.
    EXPECT_EQ(busy.State(), SocketState::Open);
    EXPECT_EQ(listener.State(), SocketState::Listening);
    ::close(client);
}

TEST(SocketServer, AcceptOfSomethingThatIsNoSocketKeepsNoHandle) {
    TempDir dir;
    const int file = ::open(dir.Write("plain.txt", "text").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    CEventSocket socket;
    // The descriptor of a plain file passed as a connection id fails when socket options are
    // applied, with 10038.
    const SocketError e = Raised([&] { socket.Accept(file); });
    EXPECT_EQ(e.Number(), 10038);
    EXPECT_EQ(e.Description(), "Socket operation on nonsocket.");
    EXPECT_EQ(e.Source(), "CEventSocket.ProcessOptions");
    EXPECT_EQ(socket.SocketHandle(), -1);
    // The handle was never taken, so closing the socket leaves the file open; F_GETFD below would
    // fail on a closed descriptor rather than return its FD_CLOEXEC flag.
    socket.CloseSocket();  // must not close the file
    EXPECT_EQ(::fcntl(file, F_GETFD), FD_CLOEXEC);
    ::close(file);
}

TEST(SocketServer, BindOpensAndListenKeepsTheBoundPort) {
    PlainListener occupied;
    CEventSocket socket;
    // Binding to port 0 opens the socket on a port the system picks, without listening yet.
    socket.Bind(0, "127.0.0.1");
    EXPECT_EQ(socket.State(), SocketState::Open);
    const int port = socket.LocalPort();
    EXPECT_NE(port, 0);
    socket.Listen();
    EXPECT_EQ(socket.State(), SocketState::Listening);
    EXPECT_EQ(socket.LocalPort(), port);

    CEventSocket clash;
    // The plain listener holds its port without address reuse being shared, so the second bind
    // fails with 10048 in BindInternal.
    const SocketError e = Raised([&] { clash.Bind(occupied.Port(), "127.0.0.1"); });
    EXPECT_EQ(e.Number(), 10048);
    EXPECT_EQ(e.Description(), "Address already in use.");
    EXPECT_EQ(e.Source(), "CEventSocket.BindInternal");
}

TEST_F(Listening, CallersQueuedTogetherAreEachRequestedUntilTheListenerCloses) {
    std::vector<std::unique_ptr<CEventSocket>> accepted;
    // Each request gets its own new socket, so five queued callers can be accepted one after
    // another.
    listenerLog.onRequest = [&](int id) {
        accepted.push_back(std::make_unique<CEventSocket>());
        accepted.back()->Accept(id);
    };
    std::vector<int> clients;
    for (int i = 0; i < 5; ++i)
        clients.push_back(Client(std::to_string(i)));
    ASSERT_TRUE(WaitFor([&] { return accepted.size() == clients.size(); }));
    for (std::size_t i = 0; i < accepted.size(); ++i) {
        SocketValue text("");
        accepted[i]->PeekData(text);
        // Caller i sent the text of i, so matching indexes prove the requests were raised in
        // arrival order.
        EXPECT_EQ(text, SocketValue(std::to_string(i)));  // in the order they came
    }

    // A handler that closes the listener hears of no caller after that one.
    listenerLog.onRequest = [&](int) { listener.CloseSocket(); };
    const int first = Client();
    const int second = Client();
    ASSERT_TRUE(WaitFor([&] { return listener.State() == SocketState::Closed; }));
    // Five earlier requests plus one for `first`: `second` never gets a request.
    EXPECT_EQ(listenerLog.Count("ConnectionRequest"), 6);
    EXPECT_FALSE(listenerLog.Has("Error"));
    // The request being handled is closed cleanly, while the caller still waiting in the queue
    // loses its connection as the listener closes, which PeerGone also accepts as a reset.
    EXPECT_TRUE(PeerClosed(first));
    EXPECT_TRUE(PeerGone(second));
    EXPECT_EQ(modEventSockets::PendingAcceptCount(), 0);
    for (const int fd : clients)
        ::close(fd);
    ::close(first);
    ::close(second);
}

TEST_F(Listening, ErrorEscapingTheRequestHandlerLeavesNothingBehind) {
    CEventSocket busy;
    busy.Bind();
    const int registered = modEventSockets::RegisteredSocketCount();
    // Not through the log's handler, which would catch it: this error leaves the handler.
    QObject::connect(&listener, &CEventSocket::ConnectionRequest, [&](int id) { busy.Accept(id); });
    const int client = Client();
    ASSERT_TRUE(WaitFor([&] { return listenerLog.Has("Error"); }));
    // The error escaping the handler comes back as an Error event rather than a "Raised" entry,
    // and the request is still cleaned up.
    EXPECT_EQ(listenerLog.events,
              (std::vector<std::string>{"ConnectionRequest", "Error 40020 CEventSocket.Accept"}));
    EXPECT_EQ(modEventSockets::PendingAcceptCount(), 0);
    EXPECT_EQ(modEventSockets::RegisteredSocketCount(), registered);
    EXPECT_EQ(modEventSockets::InstanceCount(), 3);  // listener, accepted, busy: no placeholder
    EXPECT_TRUE(PeerClosed(client));
    EXPECT_EQ(listener.State(), SocketState::Listening);
    // The listener's remote fields are restored even when the handler left by an error.
    EXPECT_EQ(listener.RemoteHost(), "earlier host");
    EXPECT_EQ(listener.RemoteHostIP(), "");
    EXPECT_EQ(listener.RemotePort(), 4242);
    ::close(client);
}

TEST_F(Listening, AcceptTakesNoMoreThanItsLimitAndNotificationsDeliverTheRest) {
    // A large receive buffer, which the connection inherits, lets the caller fill it before the
    // accept with more than Accept may take.
    const int large = 4 << 20;
    const int fd = listener.SocketHandle();
    // SO_RCVBUFFORCE needs privilege; the plain option is the fallback.
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &large, sizeof large) != 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &large, sizeof large);  // up to the system's maximum
    int granted = 0;
    socklen_t length = sizeof granted;
    ::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &granted, &length);
    // The granted size is read back rather than assumed, because the fallback may be capped.
    if (granted < 4 * CEventSocket::kHeldReadLimit)
        GTEST_SKIP() << "a receive buffer of " << granted << " bytes is too small to fill beyond the limit";
    // 16 MiB in a pattern that repeats every 251 bytes, so a lost, repeated or reordered block
    // would change the bytes compared at the end.
    std::string stream(16u << 20, '\0');
    for (std::size_t i = 0; i < stream.size(); ++i)
        stream[i] = static_cast<char>(i % 251);
    const int client = Client();
    // The sender runs on its own thread because it blocks once the unaccepted connection's buffer
    // is full.
    std::thread streamer([&] { SendAll(client, stream); });

    int waitingAtAccept = 0;
    int totalInAccept = -1;
    std::string received;
    QEventLoop loop;  // runs flat out, where waiting in steps would slow the stream down
    acceptedLog.onData = [&](int total) {
        // Only the first DataArrival, the one raised inside Accept, sets totalInAccept.
        if (totalInAccept < 0)
            totalInAccept = total;
        SocketValue bytes;
        accepted.GetData(bytes);
        received += bytes.Bytes();
        if (received.size() == stream.size())
            loop.quit();
    };
    listenerLog.onRequest = [&](int id) {
        // The id is the pending connection's descriptor. For up to 500 tries of 10 ms, about 5
        // seconds, it waits until more than twice the read limit is queued before accepting.
        for (int i = 0; i < 500 && waitingAtAccept <= 2 * CEventSocket::kHeldReadLimit; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ::ioctl(id, FIONREAD, &waitingAtAccept);
        }
        accepted.Accept(id);
    };
    // Stops the loop after 30 seconds if the stream never completes, so the test fails instead of
    // hanging.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    ::shutdown(client, SHUT_RDWR);  // frees a streamer that is still blocked when the test failed
    streamer.join();
    ASSERT_GT(waitingAtAccept, 2 * CEventSocket::kHeldReadLimit);
    // Although more was waiting, the event inside Accept reports exactly the limit; the rest
    // arrives through later notifications.
    EXPECT_EQ(totalInAccept, CEventSocket::kHeldReadLimit);
    ASSERT_EQ(received.size(), stream.size());
    EXPECT_TRUE(received == stream);
    ::close(client);
}

TEST(SocketServer, ABoundPortBelongsToOneSocket) {
    PlainListener server;
    // The port is free when chosen but not reserved, so the connecting holder below binds it
    // explicitly.
    const int fixedPort = UnusedPort();
    // Each holder keeps its port; a second socket asking for it is refused with 10048 at the bind.
    const std::function<void(CEventSocket&)> holders[] = {
        [](CEventSocket& s) { s.Bind(0, "127.0.0.1"); },
        [](CEventSocket& s) { s.Listen(); },
        [&](CEventSocket& s) {
            s.SetLocalPort(fixedPort);
            s.Connect("127.0.0.1", server.Port());
            ASSERT_TRUE(WaitFor([&] { return s.State() == SocketState::Connected; }));
        },
    };
    const std::function<void(CEventSocket&, int)> claims[] = {
        [](CEventSocket& s, int port) { s.Bind(port); },
        [](CEventSocket& s, int port) {
            s.SetLocalPort(port);
            s.Listen();
        },
        [&](CEventSocket& s, int port) {
            s.SetLocalPort(port);
            s.Connect("127.0.0.1", server.Port());
        },
    };
    // Every way of holding a port is paired with every way of claiming it, 3 × 3 = 9 cases, and
    // each claim must fail in BindInternal with 10048.
    for (std::size_t h = 0; h < std::size(holders); ++h) {
        for (std::size_t c = 0; c < std::size(claims); ++c) {
            SCOPED_TRACE("holder " + std::to_string(h) + ", claim " + std::to_string(c));
            CEventSocket holder;
            holders[h](holder);
            CEventSocket second;
            const SocketError e = Raised([&] { claims[c](second, holder.LocalPort()); });
            EXPECT_EQ(e.Number(), 10048);
            EXPECT_EQ(e.Description(), "Address already in use.");
            EXPECT_EQ(e.Source(), "CEventSocket.BindInternal");
            // A refused claim must not leave the second socket Open or Listening.
            EXPECT_NE(second.State(), SocketState::Open);
            EXPECT_NE(second.State(), SocketState::Listening);
            // A zero timeout only picks up a connection already queued, which only the connecting
            // holder creates.
            if (const int far = server.Accept(0); far >= 0)
                ::close(far);  // the connected holder's far end
        }
    }
}

TEST(SocketServer, ListenerRestartsAtOnceOnItsPortAfterItWasClosed) {
    int port = 0;
    // The first listener takes a port; each next one restarts on it, by Listen alone or by Bind first.
    for (const bool bindFirst : {false, false, true}) {
        SCOPED_TRACE("listener on port " + std::to_string(port) + (bindFirst ? ", bound first" : ""));
        CEventSocket listener;
        EventLog listenerLog(listener);
        CEventSocket accepted;
        listenerLog.onRequest = [&](int id) { accepted.Accept(id); };
        if (bindFirst) {
            listener.Bind(port);
        } else {
            listener.SetLocalPort(port);
        }
        listener.Listen();
        ASSERT_EQ(listener.State(), SocketState::Listening);
        // A later listener must get exactly the earlier port, even though a plain bind is refused
        // on it at that moment.
        ASSERT_TRUE(port == 0 || listener.LocalPort() == port);
        port = listener.LocalPort();

        // A connection that the server closes first stays in TIME_WAIT on the port after the
        // listener is gone, which keeps a plain bind off it.
        const int client = PlainConnect(port);
        ASSERT_TRUE(WaitFor([&] { return accepted.State() == SocketState::Connected; }));
        // The server side closes first, so the TIME_WAIT state stays on the listener's port rather
        // than on the client's.
        accepted.CloseSocket();
        EXPECT_TRUE(PeerClosed(client));
        ::close(client);
        listener.CloseSocket();
        EXPECT_TRUE(PlainBindRefused(port));
    }
}

TEST(SocketServer, ListenTakesTheBacklogItIsGiven) {
    CEventSocket byDefault;
    byDefault.Listen();
    // With no argument, Listen uses a backlog of 5; the value is read back from the descriptor
    // through TCP_INFO.
    EXPECT_EQ(BacklogOf(byDefault.SocketHandle()), 5);
    CEventSocket forBursts;
    forBursts.Listen(128);
    EXPECT_EQ(BacklogOf(forBursts.SocketHandle()), 128);
}
