#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "support/TempDir.h"

#include "SocketTestSupport.h"
#include "socket/modEventSockets.h"

namespace {

// A listening socket on a port of the system's choice, with its events recorded.
class Listening : public ::testing::Test {
protected:
    void SetUp() override {
        listener.SetRemoteHost("earlier host");
        listener.SetRemotePort(4242);
        listener.Listen();
        ASSERT_EQ(listener.State(), SocketState::Listening);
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
        callerHost = listener.RemoteHost();
        callerIP = listener.RemoteHostIP();
        callerPort = listener.RemotePort();
        accepted.Accept(id);
        acceptInHandler = accepted.State() == SocketState::Connected;
    };
    const int client = Client();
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
    EXPECT_EQ(acceptedLog.events,
              (std::vector<std::string>{"DataArrival 4", "SendProgress 4 0", "SendComplete", "CloseSocket"}));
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
    EXPECT_EQ(insideAccept, (std::vector<std::string>{"DataArrival 11"}));
    EXPECT_EQ(accepted.State(), SocketState::Connected);
    ::close(client);
}

TEST_F(Listening, DataAndCloseBeforeAcceptLeaveTheAcceptingSocketClosing) {
    std::vector<std::string> insideAccept;
    std::string inClose;
    acceptedLog.onClose = [&] {
        SocketValue text("");
        accepted.PeekData(text);
        inClose = text.Bytes();
    };
    listenerLog.onRequest = [&](int id) {
        accepted.Accept(id);
        insideAccept = acceptedLog.events;
    };
    Client("bye", true);
    ASSERT_TRUE(WaitFor([&] { return listenerLog.Has("ConnectionRequest"); }));
    EXPECT_EQ(insideAccept, (std::vector<std::string>{"DataArrival 3", "CloseSocket"}));
    EXPECT_EQ(inClose, "bye");
    EXPECT_EQ(accepted.State(), SocketState::Closing);
    accepted.CloseSocket();
    EXPECT_EQ(accepted.State(), SocketState::Closed);
}

TEST_F(Listening, RequestLeftAloneIsClosedAndNobodyKeepsIt) {
    const int registered = modEventSockets::RegisteredSocketCount();
    const int client = Client();
    ASSERT_TRUE(WaitFor([&] { return listenerLog.Has("ConnectionRequest"); }));
    EXPECT_TRUE(PeerClosed(client));
    EXPECT_EQ(modEventSockets::PendingAcceptCount(), 0);
    EXPECT_EQ(modEventSockets::RegisteredSocketCount(), registered);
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
    listenerLog.onRequest = [&](int id) { busy.Accept(id); };
    const int client = Client();
    ASSERT_TRUE(WaitFor([&] { return listenerLog.Has("ConnectionRequest"); }));
    EXPECT_EQ(listenerLog.events,
              (std::vector<std::string>{"ConnectionRequest", "Raised 40020 CEventSocket.Accept"}));
    EXPECT_TRUE(PeerClosed(client));
    EXPECT_EQ(busy.State(), SocketState::Open);
    EXPECT_EQ(listener.State(), SocketState::Listening);
    ::close(client);
}

TEST(SocketServer, AcceptOfSomethingThatIsNoSocketKeepsNoHandle) {
    TempDir dir;
    const int file = ::open(dir.Write("plain.txt", "text").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    CEventSocket socket;
    const SocketError e = Raised([&] { socket.Accept(file); });
    EXPECT_EQ(e.Number(), 10038);
    EXPECT_EQ(e.Description(), "Socket operation on nonsocket.");
    EXPECT_EQ(e.Source(), "CEventSocket.ProcessOptions");
    EXPECT_EQ(socket.SocketHandle(), -1);
    socket.CloseSocket();  // must not close the file
    EXPECT_EQ(::fcntl(file, F_GETFD), FD_CLOEXEC);
    ::close(file);
}

TEST(SocketServer, BindOpensAndListenKeepsTheBoundPort) {
    PlainListener occupied;
    CEventSocket socket;
    socket.Bind(0, "127.0.0.1");
    EXPECT_EQ(socket.State(), SocketState::Open);
    const int port = socket.LocalPort();
    EXPECT_NE(port, 0);
    socket.Listen();
    EXPECT_EQ(socket.State(), SocketState::Listening);
    EXPECT_EQ(socket.LocalPort(), port);

    CEventSocket clash;
    const SocketError e = Raised([&] { clash.Bind(occupied.Port(), "127.0.0.1"); });
    EXPECT_EQ(e.Number(), 10048);
    EXPECT_EQ(e.Description(), "Address already in use.");
    EXPECT_EQ(e.Source(), "CEventSocket.BindInternal");
}
