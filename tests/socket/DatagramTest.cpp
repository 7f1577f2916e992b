#include <gtest/gtest.h>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <cerrno>
#include <cstddef>
#include <optional>
#include <thread>

#include "SocketTestSupport.h"

namespace {

// From now on the kernel answers every sendto of the calling thread with EAGAIN, as it does when a
// datagram socket's send buffer is full: over loopback a datagram leaves that buffer at once, so
// the buffer is never full there. Only this thread is filtered, and only until it ends.
bool SendtoWouldBlockInThisThread() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_sendto, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EAGAIN & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Two UDP sockets on 127.0.0.1: `receiver` bound to a port of the system's choice, `sender`
// aimed at it.
class Datagrams : public ::testing::Test {
protected:
    void SetUp() override {
        receiver.SetProtocol(SocketProtocol::UdpProtocol);
        sender.SetProtocol(SocketProtocol::UdpProtocol);
        receiver.Bind(0, "127.0.0.1");
        ASSERT_EQ(receiver.State(), SocketState::Open);
        sender.SetRemoteHost("127.0.0.1");
        sender.SetRemotePort(receiver.LocalPort());
    }

    // From now on every datagram announced to `receiver` is read as text into `got`.
    void CollectText() {
        receiverLog.onData = [this](int) {
            SocketValue text("");
            receiver.GetData(text);
            got.push_back(text.Bytes());
        };
    }

    CEventSocket receiver;
    EventLog receiverLog{receiver};
    CEventSocket sender;
    EventLog senderLog{sender};
    std::vector<std::string> got;
};

}  // namespace

TEST_F(Datagrams, SendAndReceiveNameTheSender) {
    CollectText();
    sender.SendData("hello");
    EXPECT_EQ(sender.State(), SocketState::Open);  // the first send opened it
    sender.SendData(SocketValue::FromLong(7));
    ASSERT_TRUE(WaitFor([&] { return got.size() == 2; }));
    EXPECT_EQ(receiverLog.events, (std::vector<std::string>{"DataArrival 5", "DataArrival 4"}));
    EXPECT_EQ(got, (std::vector<std::string>{"hello", std::string("\x07\0\0\0", 4)}));
    EXPECT_EQ(receiver.RemotePort(), sender.LocalPort());
    EXPECT_EQ(receiver.RemoteHostIP(), "127.0.0.1");
    EXPECT_TRUE(senderLog.events.empty());  // no progress events for datagrams
}

TEST_F(Datagrams, UnreadDatagramIsDroppedAndTheNextOneAnnounced) {
    int calls = 0;
    std::string second;
    receiverLog.onData = [&](int) {
        if (++calls == 1) {
            SocketValue peeked;
            receiver.PeekData(peeked);  // looked at, not taken: dropped after the handler
            return;
        }
        SocketValue text("");
        receiver.GetData(text);
        second = text.Bytes();
    };
    sender.SendData("first");
    ASSERT_TRUE(WaitFor([&] { return calls == 1; }));
    sender.SendData("second");
    ASSERT_TRUE(WaitFor([&] { return calls == 2; }));
    EXPECT_EQ(second, "second");
    EXPECT_EQ(receiver.BytesReceived(), 0);
}

TEST_F(Datagrams, ReadingLessThanTheDatagramRaisesMessageTooLong) {
    std::vector<std::string> seen;
    receiverLog.onData = [&](int total) {
        SocketValue part;
        SocketValue maxLen(total == 6 ? 0 : 3);
        try {
            receiver.GetData(part, nullptr, &maxLen);
        } catch (const SocketError& e) {
            seen.push_back(part.Bytes() + "|" + std::to_string(e.Number()) + "|" + e.Description() + "|" +
                           e.Source() + "|" + std::to_string(part.TypeCode()));
        }
    };
    sender.SendData("zeroes");  // maxLen 0: nothing delivered, the datagram dropped
    ASSERT_TRUE(WaitFor([&] { return seen.size() == 1; }));
    sender.SendData("abcdefg");  // maxLen 3: the head delivered, the rest lost
    ASSERT_TRUE(WaitFor([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"|10040|Message too long.|CEventSocket.RecvData|8209",
                                              "abc|10040|Message too long.|CEventSocket.RecvData|8209"}));
    EXPECT_EQ(receiver.BytesReceived(), 0);
    EXPECT_EQ(receiverLog.Count("DataArrival"), 2);
    EXPECT_EQ(receiver.State(), SocketState::Open);
}

TEST_F(Datagrams, DestinationThatCannotBeTranslatedSendsNothing) {
    sender.SetRemoteHost("no-such-host.invalid");
    const SocketError e = Raised([&] { sender.SendData("lost"); });
    EXPECT_EQ(e.Number(), 40014);
    EXPECT_EQ(e.Description(), "Invalid argument");
    EXPECT_EQ(e.Source(), "CEventSocket.SendBufferedDataUDP");
    // The next datagram goes out alone.
    sender.SetRemoteHost("127.0.0.1");
    std::string got;
    receiverLog.onData = [&](int) {
        SocketValue text("");
        receiver.GetData(text);
        got = text.Bytes();
    };
    sender.SendData("next");
    ASSERT_TRUE(WaitFor([&] { return !got.empty(); }));
    EXPECT_EQ(got, "next");
}

TEST_F(Datagrams, ReadsNeedAnOpenSocketAndConnectOpensOne) {
    CEventSocket closed;
    closed.SetProtocol(SocketProtocol::UdpProtocol);
    SocketValue v;
    EXPECT_EQ(Raised([&] { closed.GetData(v); }).Source(), "CEventSocket.GetData");
    EXPECT_EQ(Raised([&] { closed.PeekData(v); }).Number(), 40006);
    closed.Connect("127.0.0.1", receiver.LocalPort());
    EXPECT_EQ(closed.State(), SocketState::Open);
    EXPECT_EQ(closed.GetData(v), 0);  // nothing waits: untouched
    EXPECT_TRUE(v.IsEmpty());
    // A datagram socket may change its destination while open.
    closed.SetRemotePort(9);
    EXPECT_EQ(closed.RemotePort(), 9);
}

TEST_F(Datagrams, SendThatWouldBlockRaisesAndDropsTheDatagram) {
    sender.Connect();
    ASSERT_EQ(sender.State(), SocketState::Open);
    bool filtered = false;
    std::optional<SocketError> raised;
    std::thread blocked([&] {
        filtered = SendtoWouldBlockInThisThread();
        if (!filtered)
            return;
        try {
            sender.SendData("dropped");
        } catch (const SocketError& e) {
            raised = e;
        }
    });
    blocked.join();
    if (!filtered)
        GTEST_SKIP() << "no seccomp filter can be set here";
    ASSERT_TRUE(raised.has_value());
    EXPECT_EQ(raised->Number(), 10035);
    EXPECT_EQ(raised->Description(), "Resource temporarily unavailable.");
    EXPECT_EQ(raised->Source(), "CEventSocket.SendBufferedDataUDP");
    EXPECT_EQ(sender.State(), SocketState::Open);
    EXPECT_TRUE(senderLog.events.empty());

    // The socket goes on sending; the dropped datagram never arrives.
    CollectText();
    sender.SendData("next");
    ASSERT_TRUE(WaitFor([&] { return !got.empty(); }));
    EXPECT_EQ(got, std::vector<std::string>{"next"});
}
