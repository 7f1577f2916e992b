/*
 * Tests CEventSocket as a client against a plain listening descriptor, along with the WinsockWMS
 * pool of ten such sockets. Each fixture pairs a socket with an EventLog that records its events
 * as text, e.g. "DataArrival 15", and lets a test hook handlers such as onError and onClose.
 * Events arrive from an event loop that WaitFor runs until a condition holds. Errors raised
 * straight from a call are caught with Raised, while errors reported later arrive as an "Error"
 * event. The tests cover connecting by address and by name, reading and sending typed values in
 * their byte layout, state and argument errors, and closing.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QSysInfo>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <thread>

#include "Loopback.h"
#include "SocketTestSupport.h"
#include "socket/HandleRegistry.h"
#include "socket/WinsockWMS.h"
#include "socket/modEventSockets.h"

namespace {

// The i / 251 term shifts the 26-letter cycle by one every 251 bytes, so the text does not repeat
// every 26 bytes. For example, i = 0, 1, 2 give 'a', 'h', 'o'.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return bytes;
}

// Peeks into a value that starts out as text, so the received bytes come back as text and stay in
// the socket.
std::string PeekText(CEventSocket& socket) {
    SocketValue text("");
    socket.PeekData(text);
    return text.Bytes();
}

// A socket not yet connected, a plain listener to connect it to, and the socket's event log.
class Fresh : public ::testing::Test {
protected:
    // The members are constructed in this order, so socket exists before log is built on it, and
    // log is destroyed first.
    PlainListener listener;
    CEventSocket socket;
    EventLog log{socket};
};

// A client socket connected to a plain server descriptor of the test.
class Connected : public ::testing::Test {
protected:
    // Waits for the Connected state before accepting. It then clears the log so each test sees
    // only its own events and not the Connect.
    void SetUp() override {
        socket.Connect("127.0.0.1", listener.Port());
        ASSERT_TRUE(WaitFor([&] { return socket.State() == SocketState::Connected; }));
        server = listener.Accept();
        ASSERT_GE(server, 0);
        log.events.clear();
    }
    // A test that closes the server itself sets server to -1, so it is not closed twice.
    void TearDown() override {
        if (server >= 0)
            ::close(server);
    }
    // Waits until BytesReceived has grown by exactly the bytes sent, so the data is in the socket
    // before the test reads.
    void Receive(const std::string& bytes) {
        const std::size_t before = socket.BytesReceived();
        ASSERT_TRUE(SendAll(server, bytes));
        ASSERT_TRUE(
            WaitFor([&] { return socket.BytesReceived() == static_cast<int>(before + bytes.size()); }));
    }

    PlainListener listener;
    CEventSocket socket;
    EventLog log{socket};
    int server = -1;
};

}  // namespace

// Before connecting, LocalIP comes from the host's own name. Once connected, it becomes the
// loopback address actually used.
TEST_F(Fresh, ConnectsByAddressAndKnowsBothEnds) {
    // Before connecting, LocalIP is the first IPv4 address of the machine's own name.
    const QString machine = QSysInfo::machineHostName();
    EXPECT_EQ(socket.LocalHostName(), machine.toStdString());
    QString firstIPv4;
    for (const QHostAddress& address : QHostInfo::fromName(machine).addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && firstIPv4.isEmpty())
            firstIPv4 = address.toString();
    }
    EXPECT_EQ(socket.LocalIP(), firstIPv4.toStdString());

    socket.Connect("127.0.0.1", listener.Port());
    // Connect returns at once in Connecting. The Connect event comes later from the event loop.
    EXPECT_EQ(socket.State(), SocketState::Connecting);
    ASSERT_TRUE(WaitFor([&] { return log.Has("Connect"); }));
    const int server = listener.Accept();
    ASSERT_GE(server, 0);
    EXPECT_EQ(log.events, (std::vector<std::string>{"Connect"}));
    EXPECT_EQ(socket.State(), SocketState::Connected);
    EXPECT_EQ(socket.RemoteHostIP(), "127.0.0.1");
    EXPECT_EQ(socket.RemotePort(), listener.Port());
    EXPECT_EQ(socket.LocalIP(), "127.0.0.1");
    // The socket's local port is the same port the server sees at the far end.
    EXPECT_EQ(socket.LocalPort(), PeerPortOf(server));
    EXPECT_GT(socket.RecvChunkSize(), 0);
    EXPECT_GT(socket.SendChunkSize(), 0);
    ::close(server);
}

// A name starts an asynchronous lookup, registered with its socket as owner. When it answers, the
// lookup leaves both the socket's list and the registry.
TEST_F(Fresh, ConnectsByNameThroughAnAsynchronousLookup) {
    socket.Connect("localhost", listener.Port());
    EXPECT_EQ(socket.State(), SocketState::ResolvingHost);
    ASSERT_EQ(socket.PendingLookups().size(), 1u);
    const int lookup = socket.PendingLookups()[0];
    EXPECT_EQ(modEventSockets::LookupRegistry().Owner(lookup), &socket);

    ASSERT_TRUE(WaitFor([&] { return log.Has("Connect"); }));
    EXPECT_EQ(log.events, (std::vector<std::string>{"Connect"}));
    EXPECT_EQ(socket.RemoteHost(), "localhost");
    EXPECT_EQ(socket.RemoteHostIP(), "127.0.0.1");
    EXPECT_TRUE(socket.PendingLookups().empty());
    EXPECT_EQ(modEventSockets::LookupRegistry().Owner(lookup), nullptr);
    const int server = listener.Accept();
    EXPECT_GE(server, 0);
    ::close(server);
}

TEST_F(Fresh, RefusedConnectionRaisesErrorAndCanBeClosedFromTheHandler) {
    SocketState stateInHandler = SocketState::Closed;
    // The handler sees the socket in Error and closes it from inside the event. This leaves it
    // Closed with no handle, and no Connect event follows.
    log.onError = [&](int, std::string*, bool*) {
        stateInHandler = socket.State();
        socket.CloseSocket();
    };
    socket.Connect("127.0.0.1", UnusedPort());
    ASSERT_TRUE(WaitFor([&] { return log.Has("Error"); }));
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0].number, 10061);
    EXPECT_EQ(log.errors[0].description, "Connection refused.");
    EXPECT_EQ(log.errors[0].source, "CEventSocket.PostSocket");
    EXPECT_FALSE(log.Has("Connect"));
    EXPECT_EQ(stateInHandler, SocketState::Error);
    EXPECT_EQ(socket.State(), SocketState::Closed);
    EXPECT_EQ(socket.SocketHandle(), -1);
}

// dup(0) returns the lowest free descriptor, which is closed again at once. With the soft limit
// set to that number, the next socket cannot be created. The error is raised inside Connect,
// before the limit is restored, so it is already logged when checked.
TEST_F(Fresh, SocketThatCannotBeCreatedReportsAndRecovers) {
    // With the descriptor limit at the lowest free descriptor, the next socket cannot be made.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowestFree = ::dup(0);
    ::close(lowestFree);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    socket.Connect("127.0.0.1", listener.Port());
    ::setrlimit(RLIMIT_NOFILE, &saved);

    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0].number, 10024);
    EXPECT_EQ(log.errors[0].description, "Too many open files.");
    EXPECT_EQ(log.errors[0].source, "CEventSocket.SocketExists");
    EXPECT_EQ(socket.State(), SocketState::Error);
    EXPECT_EQ(socket.SocketHandle(), -1);
    // With no socket to close, CloseSocket still leads out of Error, so the object stays usable.
    socket.CloseSocket();
    EXPECT_EQ(socket.State(), SocketState::Closed);
    socket.Connect("127.0.0.1", listener.Port());
    EXPECT_TRUE(WaitFor([&] { return log.Has("Connect"); }));
}

TEST_F(Fresh, NameThatDoesNotResolveEndsInError) {
    // The three integers are the state before Connect, right after it, and inside the error
    // handler. The other tests show these states as Closed, ResolvingHost and Error.
    std::vector<int> states{static_cast<int>(socket.State())};
    log.onError = [&](int, std::string*, bool*) { states.push_back(static_cast<int>(socket.State())); };
    socket.Connect("no-such-host.invalid", 80);
    states.push_back(static_cast<int>(socket.State()));
    // Resolving a name that does not exist can be slow, so this wait allows 15 seconds.
    ASSERT_TRUE(WaitFor([&] { return log.Has("Error"); }, 15000));
    EXPECT_EQ(states, (std::vector<int>{0, 4, 9}));
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0].number, 11001);
    EXPECT_EQ(log.errors[0].description, "Host not found.");
    EXPECT_EQ(log.errors[0].source, "CEventSocket.ConnectToIP");
    EXPECT_EQ(log.events.size(), 1u);
}

// A lookup abandoned by CloseSocket keeps its number, and the new lookup gets a different one.
// This test makes sure the old number's answer is never taken for the new lookup.
TEST_F(Fresh, LateLookupAnswerIsNeverTakenForTheNewLookup) {
    socket.Connect("no-such-host.invalid", listener.Port());
    ASSERT_EQ(socket.PendingLookups().size(), 1u);
    const int abandoned = socket.PendingLookups()[0];
    socket.CloseSocket();
    EXPECT_TRUE(socket.PendingLookups().empty());
    socket.Connect("localhost", listener.Port());
    ASSERT_EQ(socket.PendingLookups().size(), 1u);
    const int current = socket.PendingLookups()[0];
    ASSERT_NE(current, abandoned);

    // The abandoned look-up answers late, with a failure and with a success: through the registry
    // it reaches nobody, handed to the socket directly it is still not taken as the current answer.
    modEventSockets::PostNotification(modEventSockets::kMsgLookupDone, abandoned, 11001u << 16);
    // Handed straight to the socket, a failure and a success for the old number both leave it
    // resolving, with only the current lookup pending and no event raised.
    socket.WndProc(modEventSockets::kMsgLookupDone, abandoned, 11001u << 16);
    socket.WndProc(modEventSockets::kMsgLookupDone, abandoned, 0);
    EXPECT_EQ(socket.State(), SocketState::ResolvingHost);
    EXPECT_EQ(socket.PendingLookups(), std::vector<int>{current});
    EXPECT_TRUE(log.events.empty());

    ASSERT_TRUE(WaitFor([&] { return log.Has("Connect"); }));
    EXPECT_EQ(log.events, (std::vector<std::string>{"Connect"}));
    const int server = listener.Accept();
    EXPECT_GE(server, 0);
    ::close(server);
}

TEST_F(Fresh, ConnectionThatExistsAlreadyRaisesAddressNotAvailable) {
    // A plain socket that allows its port to be shared holds the connection from port P to the
    // listener; the same connection from P cannot be made twice.
    const int first = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(first, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in local = LoopbackAddress(0);
    ASSERT_EQ(::bind(first, reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
    const sockaddr_in remote = LoopbackAddress(listener.Port());
    ASSERT_EQ(::connect(first, reinterpret_cast<const sockaddr*>(&remote), sizeof remote), 0);

    socket.SetLocalPort(LocalPortOf(first));
    // The refusal is raised straight from Connect rather than reported as an event. The socket
    // stays Connecting until it is closed.
    const SocketError e = Raised([&] { socket.Connect("127.0.0.1", listener.Port()); });
    EXPECT_EQ(e.Number(), 10049);
    EXPECT_EQ(e.Description(), "Cannot assign requested address.");
    EXPECT_EQ(e.Source(), "CEventSocket.ConnectToIP");
    EXPECT_EQ(socket.State(), SocketState::Connecting);
    EXPECT_TRUE(log.events.empty());
    socket.CloseSocket();
    EXPECT_EQ(socket.State(), SocketState::Closed);
    ::close(first);
    ::close(listener.Accept());
}

// Two pieces of 5 and 10 bytes give DataArrival totals of 5 and 15. When the server closes, there
// is one CloseSocket event. The close handler can still peek at all 15 bytes before closing the
// socket.
TEST_F(Connected, AnswerInPiecesThenCloseGivesGrowingTotalsAndOneClose) {
    std::string inClose;
    log.onClose = [&] {
        inClose = PeekText(socket);
        socket.CloseSocket();  // what the probe does with a finished answer
    };
    ASSERT_TRUE(SendAll(server, "HTTP/"));
    ASSERT_TRUE(WaitFor([&] { return log.Count("DataArrival") == 1; }));
    ASSERT_TRUE(SendAll(server, "1.0 200 OK"));
    ASSERT_TRUE(WaitFor([&] { return log.Count("DataArrival") == 2; }));
    ::close(server);
    server = -1;
    ASSERT_TRUE(WaitFor([&] { return log.Has("CloseSocket"); }));
    // Runs any events still queued, so a second CloseSocket or a late DataArrival would show up in
    // the log.
    QCoreApplication::processEvents();
    EXPECT_EQ(log.events, (std::vector<std::string>{"DataArrival 5", "DataArrival 15", "CloseSocket"}));
    EXPECT_EQ(inClose, "HTTP/1.0 200 OK");
    EXPECT_EQ(socket.State(), SocketState::Closed);
}

// 3 MiB and 17 bytes are written and then closed from another thread, so data and close reach the
// socket together. Every byte must still be delivered before the one CloseSocket.
TEST_F(Connected, LargeAnswerSentAndClosedAtOnceArrivesWhole) {
    const std::string answer = Pattern(3 * 1024 * 1024 + 17);
    std::string inClose;
    SocketState stateInClose = SocketState::Closed;
    log.onClose = [&] {
        stateInClose = socket.State();
        inClose = PeekText(socket);
    };
    std::thread writer([&] {
        SendAll(server, answer);
        ::close(server);
    });
    const bool closed = WaitFor([&] { return log.Has("CloseSocket"); }, 20000);
    writer.join();
    server = -1;
    ASSERT_TRUE(closed);
    EXPECT_EQ(log.Count("CloseSocket"), 1);
    EXPECT_EQ(log.events.back(), "CloseSocket");
    int last = 0;
    // Every event before the last is a DataArrival whose total only grows. substr(12) skips
    // "DataArrival " to reach the total.
    for (std::size_t i = 0; i + 1 < log.events.size(); ++i) {
        ASSERT_EQ(log.events[i].rfind("DataArrival ", 0), 0u) << log.events[i];
        const int total = std::stoi(log.events[i].substr(12));
        EXPECT_GT(total, last);
        last = total;
    }
    EXPECT_EQ(last, static_cast<int>(answer.size()));
    // The handler does not close the socket, so it is in Closing during the event and stays there
    // after it.
    EXPECT_EQ(stateInClose, SocketState::Closing);
    EXPECT_TRUE(inClose == answer);
    EXPECT_EQ(socket.State(), SocketState::Closing);
}

// Reads follow the value's type. A text value gets text, while an untyped empty value or a maxLen
// read gets a byte array. Peeking leaves the data, and getting consumes it.
TEST_F(Connected, PeekAndGetFollowTheTypeRules) {
    Receive("abcdef");
    SocketValue text("");
    EXPECT_EQ(socket.PeekData(text), 6);
    EXPECT_EQ(text, SocketValue("abcdef"));
    text = SocketValue("");
    socket.PeekData(text);
    EXPECT_EQ(text, SocketValue("abcdef"));  // peeking twice gives the same

    SocketValue part;
    SocketValue maxLen(2);
    // maxLen 2 limits the peek to two bytes, returned as a byte array.
    EXPECT_EQ(socket.PeekData(part, nullptr, &maxLen), 2);
    EXPECT_EQ(part, SocketValue::FromBytes("ab"));
    SocketValue notNumeric("all");
    // A maxLen that is not a number is replaced by the count available, here 6, and the peek takes
    // all of it.
    socket.PeekData(part, nullptr, &notNumeric);
    EXPECT_EQ(notNumeric, SocketValue(6));  // replaced by what is available
    EXPECT_EQ(part, SocketValue::FromBytes("abcdef"));

    SocketValue zero(0);
    SocketValue none;
    // maxLen 0 reads nothing and gives an empty byte array. The 6 bytes stay.
    EXPECT_EQ(socket.GetData(none, nullptr, &zero), 0);
    EXPECT_EQ(none, SocketValue::FromBytes(""));
    EXPECT_EQ(socket.BytesReceived(), 6);

    SocketValue bytes;  // empty, no type: a byte array
    EXPECT_EQ(socket.GetData(bytes), 6);
    EXPECT_EQ(bytes.TypeCode(), kVarByteArray);
    EXPECT_EQ(bytes.Bytes(), "abcdef");
    EXPECT_EQ(socket.BytesReceived(), 0);
    text = SocketValue("old");
    EXPECT_EQ(socket.PeekData(text), 0);
    EXPECT_EQ(text, SocketValue(""));  // got, then peeked: the empty text

    Receive("xyz");
    SocketValue untouched;
    int type = kVarLong;
    // Only 3 bytes, "xyz", are waiting, and a Long needs 4, so nothing is read and the value stays
    // empty.
    EXPECT_EQ(socket.GetData(untouched, &type), 0);  // a Long needs 4 bytes
    EXPECT_TRUE(untouched.IsEmpty());
    SocketValue holding = SocketValue::FromInteger(0);
    type = kVarString;
    // The value already holds an Integer, so the type the variable holds wins over the kVarString
    // asked for. It is written back, two bytes are taken low first, and one byte is left.
    EXPECT_EQ(socket.GetData(holding, &type), 2);  // the variable's own type decides
    EXPECT_EQ(type, kVarInteger);
    EXPECT_EQ(holding, SocketValue::FromInteger(static_cast<std::int16_t>('x' | 'y' << 8)));
    EXPECT_EQ(socket.BytesReceived(), 1);
}

TEST_F(Connected, ScalarsAreReadInTheirLayout) {
    // Each entry pairs a type with the value its bytes must give. The bytes are sent in this
    // order, each as long as FixedSize of its type: 37 bytes in all.
    const std::pair<int, SocketValue> kValues[] = {
        {kVarByte, SocketValue::FromByte(0xab)},       {kVarInteger, SocketValue::FromInteger(-2)},
        {kVarBoolean, SocketValue::FromBoolean(true)}, {kVarLong, SocketValue::FromLong(0x01020304)},
        {kVarSingle, SocketValue::FromSingle(1.0f)},   {kVarDouble, SocketValue::FromDouble(-0.5)},
        {kVarCurrency, SocketValue::FromCurrency(-1)}, {kVarDate, SocketValue::FromDate(45000.25)},
    };
    // Built in the same order as kValues, one chunk per entry. Strings with an explicit length
    // keep their zero bytes.
    std::string wire;
    wire += "\xab";
    wire += std::string("\xfe\xff", 2);
    wire += std::string("\xff\xff", 2);
    wire += std::string("\x04\x03\x02\x01", 4);
    wire += std::string("\x00\x00\x80\x3f", 4);
    wire += std::string("\x00\x00\x00\x00\x00\x00\xe0\xbf", 8);
    wire += std::string(8, '\xff');
    wire += std::string("\x00\x00\x00\x00\x08\xf9\xe5\x40", 8);
    Receive(wire);
    for (const auto& [type, expected] : kValues) {
        SocketValue value;
        int asked = type;
        // Each read returns the fixed size of its type and must consume exactly that, so the next
        // type starts on its own bytes.
        EXPECT_EQ(socket.GetData(value, &asked), SocketValue::FixedSize(type)) << type;
        EXPECT_EQ(value, expected) << type;
    }
    EXPECT_EQ(socket.BytesReceived(), 0);
}

TEST_F(Connected, SendDataSendsEachTypeInItsLayout) {
    // Each value with the bytes the server must receive for it. Numbers go low byte first, as
    // 0x1234 becoming 34 12 shows.
    const std::pair<SocketValue, std::string> kSends[] = {
        {SocketValue::FromInteger(0x1234), std::string("\x34\x12", 2)},
        {SocketValue::FromBoolean(true), std::string("\xff\xff", 2)},
        {SocketValue::FromLong(-2), std::string("\xfe\xff\xff\xff", 4)},
        {SocketValue::FromSingle(1.0f), std::string("\x00\x00\x80\x3f", 4)},
        {SocketValue::FromDouble(1.0), std::string("\x00\x00\x00\x00\x00\x00\xf0\x3f", 8)},
        {SocketValue::FromCurrency(12345), std::string("\x39\x30\x00\x00\x00\x00\x00\x00", 8)},
        {SocketValue::FromDate(2.5), std::string("\x00\x00\x00\x00\x00\x00\x04\x40", 8)},
        {SocketValue::FromByte(0xab), std::string("\xab", 1)},
        {SocketValue("GET / HTTP/1.0\r\n\r\n"), "GET / HTTP/1.0\r\n\r\n"},
        {SocketValue::FromBytes(std::string("\x00\x01\x02", 3)), std::string("\x00\x01\x02", 3)},
    };
    for (const auto& [value, bytes] : kSends) {
        SCOPED_TRACE(value.TypeCode());
        log.events.clear();
        socket.SendData(value);
        const std::string count = std::to_string(bytes.size());
        // A send that fits at once gives one SendProgress with all bytes sent and 0 remaining,
        // then SendComplete.
        EXPECT_EQ(log.events, (std::vector<std::string>{"SendProgress " + count + " 0", "SendComplete"}));
        EXPECT_EQ(RecvSome(server, bytes.size()), bytes);
    }
    log.events.clear();
    // Empty text and an empty byte array send nothing and raise no event. The next read of exactly
    // "end" shows that no stray bytes went out before it.
    socket.SendData("");
    socket.SendData(SocketValue::FromBytes(""));
    EXPECT_TRUE(log.events.empty());
    socket.SendData("end");
    EXPECT_EQ(RecvSome(server, 3), "end");  // nothing was sent before it
}

// 16 MiB is larger than the socket buffers can hold while the server reads nothing. The first
// attempt therefore leaves bytes over, with exactly one SendProgress so far.
TEST_F(Connected, LargeSendReportsProgressUntilComplete) {
    const std::string payload = Pattern(16 * 1024 * 1024);
    socket.SendData(SocketValue::FromBytes(payload));
    // The server reads nothing yet, so the send stops with bytes left over.
    ASSERT_FALSE(log.Has("SendComplete"));
    ASSERT_EQ(log.Count("SendProgress"), 1);

    std::string received;
    std::thread reader([&] { received = RecvSome(server, payload.size(), 20000); });
    const bool complete = WaitFor([&] { return log.Has("SendComplete"); }, 20000);
    reader.join();
    ASSERT_TRUE(complete);
    EXPECT_EQ(log.events.back(), "SendComplete");
    EXPECT_EQ(log.Count("SendComplete"), 1);

    long long sent = 0;
    // Every event before SendComplete is a SendProgress whose sent count is positive and whose
    // remaining count equals the payload less everything sent up to it.
    for (std::size_t i = 0; i + 1 < log.events.size(); ++i) {
        int bytesSent = 0, bytesRemaining = 0;
        ASSERT_EQ(std::sscanf(log.events[i].c_str(), "SendProgress %d %d", &bytesSent, &bytesRemaining), 2);
        EXPECT_GT(bytesSent, 0);
        sent += bytesSent;
        EXPECT_EQ(bytesRemaining, static_cast<long long>(payload.size()) - sent);
    }
    EXPECT_EQ(sent, static_cast<long long>(payload.size()));
    EXPECT_TRUE(received == payload);
}

TEST_F(Connected, SendToAConnectionResetByThePeerRaisesTheErrorEvent) {
    // The server resets the connection; the send comes before the event loop has heard of it.
    const linger abort{1, 0};
    ::setsockopt(server, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(server);
    server = -1;
    // Waits until the socket is readable, which means the reset has reached it. SendData then
    // meets the reset before the event loop has reported it.
    pollfd p{socket.SocketHandle(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    SocketState stateInHandler = SocketState::Closed;
    log.onError = [&](int, std::string*, bool*) { stateInHandler = socket.State(); };

    socket.SendData("lost");
    // The failed send raises the Error event at once, from SendBufferedData. The handler finds the
    // socket in Error, and CloseSocket leads back to Closed.
    EXPECT_EQ(log.events, std::vector<std::string>{"Error 10054 CEventSocket.SendBufferedData"});
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0].description, "Connection reset by peer.");
    EXPECT_EQ(stateInHandler, SocketState::Error);
    socket.CloseSocket();
    EXPECT_EQ(socket.State(), SocketState::Closed);
}

// Each case is a call that the state or its arguments forbid. It must raise the listed number,
// from the listed source prefixed with "CEventSocket.", with the description that belongs to that
// number.
TEST_F(Connected, StateAndArgumentErrorsAreRaisedWithTheirSources) {
    PlainListener otherListener;
    CEventSocket fresh;
    CEventSocket listening;
    // A socket that listens, used for peeking while listening and for accepting a handle that is
    // already registered.
    listening.Listen();
    struct Case {
        const char* name;
        std::function<void()> action;
        int number;
        const char* source;
    };
    const Case kCases[] = {
        {"Connect when connected", [&] { socket.Connect("127.0.0.1", otherListener.Port()); }, 40020,
         "Connect"},
        {"RemotePort when connected", [&] { socket.SetRemotePort(80); }, 40020, "RemotePort"},
        {"RemoteHost when connected", [&] { socket.SetRemoteHost("x"); }, 40020, "RemoteHost"},
        {"LocalPort when connected", [&] { socket.SetLocalPort(80); }, 40020, "LocalPort"},
        {"Protocol when connected", [&] { socket.SetProtocol(SocketProtocol::UdpProtocol); }, 40020,
         "Protocol"},
        {"Bind when connected", [&] { socket.Bind(); }, 40020, "Bind"},
        {"Listen when connected", [&] { socket.Listen(); }, 40020, "Listen"},
        {"Accept when connected", [&] { socket.Accept(12345); }, 40020, "Accept"},
        {"SendData when closed", [&] { fresh.SendData("x"); }, 40006, "SendData"},
        {"GetData when closed",
         [&] {
             SocketValue v;
             fresh.GetData(v);
         },
         40006, "GetData"},
        {"PeekData when closed",
         [&] {
             SocketValue v;
             fresh.PeekData(v);
         },
         40006, "PeekData"},
        {"PeekData when listening",
         [&] {
             SocketValue v;
             listening.PeekData(v);
         },
         40006, "PeekData"},
        {"Accept of a registered socket", [&] { fresh.Accept(listening.SocketHandle()); }, 40006, "Accept"},
        {"RemotePort out of range", [&] { fresh.SetRemotePort(65536); }, 40014, "RemotePort"},
        {"LocalPort negative", [&] { fresh.SetLocalPort(-1); }, 40014, "LocalPort"},
        {"Connect to port 0", [&] { fresh.Connect("127.0.0.1", 0); }, 40014, "Connect"},
        {"Connect to a text port", [&] { fresh.Connect("127.0.0.1", "80"); }, 40018, "Connect"},
        {"Bind to port 70000", [&] { fresh.Bind(70000); }, 40014, "BindInternal"},
        {"Bind to a text port", [&] { fresh.Bind("80"); }, 40018, "BindInternal"},
        {"SendData of an object", [&] { socket.SendData(SocketValue::OfType(9)); }, 40018, "SendData"},
        {"GetData as an object",
         [&] {
             SocketValue v;
             int t = 9;
             socket.GetData(v, &t);
         },
         40018, "RecvData"},
        {"GetData negative maxLen",
         [&] {
             SocketValue v, m(-1);
             socket.GetData(v, nullptr, &m);
         },
         40014, "GetData"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const SocketError e = Raised(c.action);
        EXPECT_EQ(e.Number(), c.number);
        EXPECT_EQ(e.Source(), std::string("CEventSocket.") + c.source);
        EXPECT_EQ(e.Description(),
                  c.number == 40020   ? "Invalid operation at current state"
                  : c.number == 40006 ? "Wrong protocol or connection state for the requested "
                                        "transaction or request"
                  : c.number == 40018 ? "Unsupported variant type."
                                      : "The argument passed to a function was not in the correct "
                                        "format or in the specified range.");
    }
    // An address that cannot be resolved is also 40014, but with the shorter description "Invalid
    // argument".
    const SocketError badAddress = Raised([&] { fresh.Bind(0, "no-such-host.invalid"); });
    EXPECT_EQ(badAddress.Number(), 40014);
    EXPECT_EQ(badAddress.Description(), "Invalid argument");
    EXPECT_EQ(badAddress.Source(), "CEventSocket.BindInternal");

    // The failures changed nothing.
    EXPECT_EQ(socket.State(), SocketState::Connected);
    EXPECT_EQ(fresh.State(), SocketState::Closed);
    EXPECT_EQ(fresh.SocketHandle(), -1);
    EXPECT_TRUE(log.events.empty());
}

// CloseSocket clears what the connection gave: the handle, the resolved address, the received
// bytes and the bound port. The settings made by hand stay: host, port and tag. The socket also
// leaves the registry, and the server sees the close.
TEST_F(Connected, CloseSocketReturnsToClosedKeepingTheSettings) {
    socket.SetTag("row 7");
    Receive("pending");
    log.events.clear();
    ASSERT_NE(socket.LocalPort(), 0);
    const int registered = modEventSockets::RegisteredSocketCount();
    socket.CloseSocket();
    EXPECT_EQ(socket.State(), SocketState::Closed);
    EXPECT_EQ(socket.SocketHandle(), -1);
    EXPECT_EQ(socket.RemoteHostIP(), "");
    EXPECT_EQ(socket.BytesReceived(), 0);
    // The configured local port was 0, so the port the connection had bound is dropped.
    EXPECT_EQ(socket.LocalPort(), 0);  // back to the configured port
    EXPECT_EQ(socket.RemoteHost(), "127.0.0.1");
    EXPECT_EQ(socket.RemotePort(), listener.Port());
    EXPECT_EQ(socket.Tag(), "row 7");
    EXPECT_EQ(modEventSockets::RegisteredSocketCount(), registered - 1);
    EXPECT_TRUE(PeerClosed(server));

    socket.CloseSocket();  // nothing left to close: no change, no event
    EXPECT_EQ(socket.State(), SocketState::Closed);
    EXPECT_TRUE(log.events.empty());
}

// The close handler closes the socket and, after the first connection only, connects again by
// name. The server's close of the first connection thus leads straight to a second one, which
// stays open.
TEST_F(Fresh, CloseAndConnectAgainFromTheCloseHandler) {
    int connections = 0;
    log.onConnect = [&] { ++connections; };
    log.onClose = [&] {
        socket.CloseSocket();
        if (connections < 2)
            socket.Connect("localhost", listener.Port());
    };
    socket.Connect("127.0.0.1", listener.Port());
    ASSERT_TRUE(WaitFor([&] { return connections == 1; }));
    ::close(listener.Accept());
    ASSERT_TRUE(WaitFor([&] { return connections == 2; }));
    const int second = listener.Accept();
    ASSERT_GE(second, 0);
    EXPECT_EQ(log.events, (std::vector<std::string>{"Connect", "CloseSocket", "Connect"}));
    EXPECT_EQ(socket.State(), SocketState::Connected);
    ::close(second);
}

// The pool holds sockets indexed 0 to 9, reached with pool(i), while At rejects 10. Each event
// carries the index of the socket it came from.
TEST(SocketPool, TenSocketsReportTheirIndex) {
    WinsockWMS pool;
    EXPECT_EQ(pool.Count(), 10);
    EXPECT_THROW(pool.At(10), std::out_of_range);
    PlainListener listener;
    std::vector<std::string> seen;
    QObject::connect(&pool, &WinsockWMS::ConnectEvent,
                     [&](int i) { seen.push_back("Connect " + std::to_string(i)); });
    QObject::connect(
        &pool, &WinsockWMS::Error,
        [&](int i, int number, std::string*, int, const std::string&, const std::string&, int, bool*) {
            seen.push_back("Error " + std::to_string(i) + " " + std::to_string(number));
        });
    pool(3).Connect("127.0.0.1", listener.Port());
    pool(7).Connect("127.0.0.1", UnusedPort());
    ASSERT_TRUE(WaitFor([&] { return seen.size() == 2; }));
    // Sorted because the connect on 3 and the refusal on 7 can arrive in either order.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"Connect 3", "Error 7 10061"}));
    ::close(listener.Accept());
}
