// A handler may delete the socket whose event it handles. Each case makes a socket raise one event
// and deletes the socket in that event's handler; the socket must then touch nothing more, which the
// sanitizer build checks, and leave nothing behind, which the cases check here.

#include <gtest/gtest.h>

#include <QPointer>

#include <optional>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "SocketTestSupport.h"
#include "socket/modEventSockets.h"

namespace {

// Watches a socket on the heap, records its events in order and deletes it in the handler of
// `fatalEvent`, after running `beforeDelete` there.
class Doomed {
public:
    Doomed(CEventSocket* socket, std::string fatalEvent) : m_socket(socket), m_fatal(std::move(fatalEvent)) {
        QObject::connect(socket, &CEventSocket::CloseSocketEvent, [this] { Seen("CloseSocket"); });
        QObject::connect(socket, &CEventSocket::ConnectEvent, [this] { Seen("Connect"); });
        QObject::connect(socket, &CEventSocket::ConnectionRequest,
                         [this](int) { Seen("ConnectionRequest"); });
        QObject::connect(socket, &CEventSocket::DataArrival, [this](int) { Seen("DataArrival"); });
        QObject::connect(socket, &CEventSocket::Error,
                         [this](int, std::string*, int, const std::string&, const std::string&, int, bool*) {
                             Seen("Error");
                         });
        QObject::connect(socket, &CEventSocket::SendComplete, [this] { Seen("SendComplete"); });
        QObject::connect(socket, &CEventSocket::SendProgress, [this](int, int) { Seen("SendProgress"); });
    }
    ~Doomed() { delete m_socket.data(); }

    bool Deleted() const { return m_socket.isNull(); }

    std::vector<std::string> events;
    std::function<void()> beforeDelete;

private:
    void Seen(const std::string& event) {
        events.push_back(event);
        if (event != m_fatal || m_socket.isNull())
            return;
        if (beforeDelete)
            beforeDelete();
        delete m_socket.data();
    }

    QPointer<CEventSocket> m_socket;
    std::string m_fatal;
};

class DeletedInHandler : public ::testing::Test {
protected:
    void SetUp() override {
        instances = modEventSockets::InstanceCount();
        registered = modEventSockets::RegisteredSocketCount();
    }
    // Nothing of the deleted socket is left: no object, no registration, nothing pending.
    void ExpectNothingLeft(int keptInstances = 0, int keptRegistered = 0) const {
        EXPECT_EQ(modEventSockets::InstanceCount(), instances + keptInstances);
        EXPECT_EQ(modEventSockets::RegisteredSocketCount(), registered + keptRegistered);
        EXPECT_EQ(modEventSockets::PendingAcceptCount(), 0);
    }
    // A client socket on the heap, connected to `listener`; `server` is the far end.
    CEventSocket* ConnectedClient() {
        auto* socket = new CEventSocket;
        socket->Connect("127.0.0.1", listener.Port());
        EXPECT_TRUE(WaitFor([&] { return socket->State() == SocketState::Connected; }));
        server = listener.Accept();
        EXPECT_GE(server, 0);
        return socket;
    }
    void TearDown() override {
        if (server >= 0)
            ::close(server);
    }

    int instances = 0;
    int registered = 0;
    PlainListener listener;
    int server = -1;
};

}  // namespace

TEST_F(DeletedInHandler, SendEvents) {
    struct Case {
        const char* event;
        std::size_t size;  // 16 MB fill the buffers, so the flush stops with bytes remaining
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"SendProgress", 16u << 20, {"SendProgress"}},
        {"SendProgress", 5, {"SendProgress"}},
        {"SendComplete", 5, {"SendProgress", "SendComplete"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.event) + " after " + std::to_string(c.size) + " bytes");
        CEventSocket* socket = ConnectedClient();
        Doomed doomed(socket, c.event);
        // SendData runs the first flush itself, so the events come from inside this call.
        socket->SendData(SocketValue::FromBytes(std::string(c.size, 'p')));
        EXPECT_TRUE(doomed.Deleted());
        EXPECT_EQ(doomed.events, c.expected);
        // What was handed to the platform arrives, then the end of the stream.
        const std::string received = RecvSome(server, c.size);
        EXPECT_GT(received.size(), 0u);
        EXPECT_EQ(received.find_first_not_of('p'), std::string::npos);
        EXPECT_TRUE(PeerClosed(server));
        ::close(server);
        server = -1;
        ExpectNothingLeft();
    }
}

TEST_F(DeletedInHandler, ClientEvents) {
    std::optional<Doomed> doomed;
    const auto watch = [&](CEventSocket* socket, const char* event) -> CEventSocket* {
        doomed.emplace(socket, event);
        return socket;
    };
    // Each case makes a socket raise the last event of its row in `expected` and deletes it there.
    const std::function<void()> cases[] = {
        [&] {
            auto* socket = watch(new CEventSocket, "Connect");
            socket->Connect("127.0.0.1", listener.Port());
        },
        [&] {
            auto* socket = watch(new CEventSocket, "Error");
            socket->Connect("127.0.0.1", UnusedPort());
        },
        [&] {
            watch(ConnectedClient(), "DataArrival");
            ASSERT_TRUE(SendAll(server, "data"));
        },
        [&] {
            watch(ConnectedClient(), "CloseSocket");
            ::shutdown(server, SHUT_WR);
        },
        [&] {
            // Data and the peer's close both wait when the close is handled: the close sequence
            // raises DataArrival first.
            CEventSocket* socket = watch(ConnectedClient(), "DataArrival");
            ASSERT_TRUE(SendAll(server, "tail"));
            ::shutdown(server, SHUT_WR);
            pollfd p{socket->SocketHandle(), POLLIN | POLLRDHUP, 0};
            ASSERT_EQ(::poll(&p, 1, 5000), 1);
            modEventSockets::PostNotification(modEventSockets::kMsgSocketNotify, socket->SocketHandle(),
                                              modEventSockets::kFdClose);
        },
    };
    const std::vector<std::vector<std::string>> expected = {
        {"Connect"}, {"Error"}, {"DataArrival"}, {"CloseSocket"}, {"DataArrival"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("case " + std::to_string(i) + ": " + expected[i].back());
        cases[i]();
        ASSERT_TRUE(WaitFor([&] { return doomed->Deleted(); }));
        EXPECT_EQ(doomed->events, expected[i]);
        if (server < 0)
            server = listener.Accept(200);  // the connect case's far end; the refused case has none
        if (server >= 0) {
            EXPECT_TRUE(PeerClosed(server));
            ::close(server);
            server = -1;
        }
        doomed.reset();
        ExpectNothingLeft();
    }
}

TEST_F(DeletedInHandler, ListenerInItsConnectionRequest) {
    for (const bool acceptFirst : {false, true}) {
        SCOPED_TRACE(acceptFirst ? "accepted, then deleted" : "deleted without accepting");
        auto* listenerSocket = new CEventSocket;
        listenerSocket->Listen();
        const int port = listenerSocket->LocalPort();
        CEventSocket accepted;
        EventLog acceptedLog(accepted);
        int request = -1;
        QObject::connect(listenerSocket, &CEventSocket::ConnectionRequest, [&](int id) { request = id; });
        Doomed doomed(listenerSocket, "ConnectionRequest");
        doomed.beforeDelete = [&] {
            if (acceptFirst)
                accepted.Accept(request);
        };
        // A second caller queues up behind the first, so the listener has more to take after the handler.
        const int client = PlainConnect(port);
        const int queued = PlainConnect(port);
        ASSERT_GE(client, 0);
        ASSERT_GE(queued, 0);
        ASSERT_TRUE(WaitFor([&] { return doomed.Deleted(); }));
        EXPECT_EQ(doomed.events, std::vector<std::string>{"ConnectionRequest"});
        if (acceptFirst) {
            // The accepted connection outlives the listener.
            ASSERT_EQ(accepted.State(), SocketState::Connected);
            ASSERT_TRUE(SendAll(client, "ping"));
            ASSERT_TRUE(WaitFor([&] { return acceptedLog.Has("DataArrival"); }));
            accepted.SendData("pong");
            EXPECT_EQ(RecvSome(client, 4), "pong");
            accepted.CloseSocket();
        }
        EXPECT_TRUE(PeerClosed(client));
        EXPECT_TRUE(PeerGone(queued));
        ::close(client);
        ::close(queued);
        ExpectNothingLeft(1);  // `accepted`
    }
}

TEST_F(DeletedInHandler, AcceptingSocketInTheEventsRaisedByAccept) {
    // The caller sent and closed before it was accepted: Accept raises DataArrival, then CloseSocket.
    for (const char* event : {"DataArrival", "CloseSocket"}) {
        SCOPED_TRACE(event);
        CEventSocket listenerSocket;
        EventLog listenerLog(listenerSocket);
        listenerSocket.Listen();
        auto* accepting = new CEventSocket;
        Doomed doomed(accepting, event);
        listenerLog.onRequest = [&](int id) { accepting->Accept(id); };
        const int client = PlainConnect(listenerSocket.LocalPort());
        ASSERT_TRUE(SendAll(client, "bye"));
        ::close(client);
        ASSERT_TRUE(WaitFor([&] { return doomed.Deleted(); }));
        const std::vector<std::string> expected =
            std::string(event) == "DataArrival" ? std::vector<std::string>{"DataArrival"}
                                                : std::vector<std::string>{"DataArrival", "CloseSocket"};
        EXPECT_EQ(doomed.events, expected);
        EXPECT_EQ(listenerSocket.State(), SocketState::Listening);
        ExpectNothingLeft(1, 1);  // the listener
    }
}

TEST_F(DeletedInHandler, DatagramSocketInItsDataArrival) {
    auto* receiver = new CEventSocket;
    receiver->SetProtocol(SocketProtocol::UdpProtocol);
    receiver->Bind(0, "127.0.0.1");
    Doomed doomed(receiver, "DataArrival");
    CEventSocket sender;
    sender.SetProtocol(SocketProtocol::UdpProtocol);
    sender.SetRemoteHost("127.0.0.1");
    sender.SetRemotePort(receiver->LocalPort());
    sender.SendData("datagram");
    ASSERT_TRUE(WaitFor([&] { return doomed.Deleted(); }));
    EXPECT_EQ(doomed.events, std::vector<std::string>{"DataArrival"});
    ExpectNothingLeft(1, 1);  // the sender
}
