/*
 * Tests the module-level state of the event sockets. It covers the count of living CEventSocket
 * objects that keeps the network started, the handle registry that maps descriptors to their
 * owning objects, the delivery of posted notifications to the owner of a handle, and the
 * error-text and error-number tables. Notifications are fed in through PostNotification with a
 * Pack-ed argument, so no real traffic is needed, and EventLog records what each socket raises.
 * The module state is global, so each test relies on the sockets of earlier tests being destroyed.
 */
#include <gtest/gtest.h>

#include <netdb.h>
#include <cerrno>
#include <memory>

#include "SocketTestSupport.h"
#include "socket/HandleRegistry.h"
#include "socket/modEventSockets.h"
#include "support/ScopedErrorDisplay.h"

using namespace modEventSockets;

namespace {

std::vector<int> Handles(const HandleRegistry& registry) {
    std::vector<int> handles;
    for (const auto& slot : registry.Slots())
        handles.push_back(slot.handle);
    return handles;
}

// Builds a notification argument with the event kind in the low 16 bits and the error number above
// them; for example, an error of 10054 contributes 10054 << 16 = 658898944, and the kind must fit
// in 16 bits or it would spill into the error.
unsigned Pack(unsigned kind, int error) {
    return kind | static_cast<unsigned>(error) << 16;
}

}  // namespace

TEST(ModEventSockets, NetworkStartIsCountedOverLivingObjects) {
    // The count is global across tests, so a leftover socket would make every later expectation of
    // this test wrong.
    ASSERT_EQ(InstanceCount(), 0) << "a socket of an earlier test is still alive";
    EXPECT_FALSE(IsStarted());
    auto first = std::make_unique<CEventSocket>();
    auto second = std::make_unique<CEventSocket>();
    EXPECT_EQ(InstanceCount(), 2);
    EXPECT_TRUE(IsStarted());
    first.reset();
    EXPECT_EQ(InstanceCount(), 1);
    EXPECT_TRUE(IsStarted());
    second.reset();
    EXPECT_EQ(InstanceCount(), 0);
    EXPECT_FALSE(IsStarted());
    // Starting again after the count fell to zero shows the start is not a one-time event; `third`
    // is destroyed at the end of the test, bringing the count back to zero.
    CEventSocket third;
    EXPECT_TRUE(IsStarted());
}

// A bare HandleRegistry keeps a vector of slots where a handle of -1 marks a free slot: removal
// frees in place, and adding fills the first free slot unless the handle is already present
// anywhere.
TEST(HandleRegistry, FreedSlotsAreReusedAndNoHandleIsAddedTwice) {
    HandleRegistry registry;
    CEventSocket owner;
    CEventSocket* a = &owner;
    registry.Add(5, a);
    registry.Add(6, a);
    registry.Add(7, a);
    registry.Remove(6);
    EXPECT_EQ(Handles(registry), (std::vector<int>{5, -1, 7}));
    EXPECT_EQ(registry.Owner(6), nullptr);
    // Handle 8 lands in the slot freed by 6 rather than being appended.
    registry.Add(8, a);
    EXPECT_EQ(Handles(registry), (std::vector<int>{5, 8, 7}));
    registry.Remove(5);
    registry.Add(7, a);  // present behind a free slot: still not added again
    registry.Add(8, a);
    EXPECT_EQ(Handles(registry), (std::vector<int>{-1, 8, 7}));
    registry.Remove(8);
    registry.Remove(7);
    // All three slots are free now, yet Count still reports the slot vector's length.
    EXPECT_EQ(registry.Count(), 3);  // the count never shrinks while in use
}

// Unlike the bare registry above, the module's registry reports a Count of 0 once its last socket
// is closed.
TEST(ModEventSockets, RegistryFollowsTheSocketsAndEmptiesWithTheLast) {
    CEventSocket a, b, c;
    for (CEventSocket* s : {&a, &b, &c})
        s->Bind();
    EXPECT_EQ(RegisteredSocketCount(), 3);
    EXPECT_EQ(SocketRegistry().Owner(b.SocketHandle()), &b);
    const std::vector<int> before = Handles(SocketRegistry());

    const int freed = b.SocketHandle();
    b.CloseSocket();
    EXPECT_EQ(SocketRegistry().Owner(freed), nullptr);
    EXPECT_EQ(RegisteredSocketCount(), 2);
    CEventSocket d;
    d.Bind();
    // The new socket takes the freed slot; nothing grows.
    EXPECT_EQ(SocketRegistry().Count(), 3);
    const auto& slotList = SocketRegistry().Slots();
    // The index of the freed handle in the snapshot is the slot the closed socket occupied; for
    // example, with snapshot {a, b, c}, b sits in slot 1, which `d` must now own.
    const auto position = std::find(before.begin(), before.end(), freed) - before.begin();
    EXPECT_EQ(slotList[static_cast<std::size_t>(position)].owner, &d);

    for (CEventSocket* s : {&a, &c, &d})
        s->CloseSocket();
    EXPECT_FALSE(RegisteredSocketsExist());
    EXPECT_EQ(SocketRegistry().Count(), 0);
    a.Bind();  // the next registration starts afresh
    EXPECT_TRUE(RegisteredSocketsExist());
    EXPECT_EQ(Handles(SocketRegistry()), (std::vector<int>{a.SocketHandle()}));
}

TEST(ModEventSockets, NotificationsReachOnlyTheOwnerOfTheirHandle) {
    CEventSocket a, b;
    EventLog logA(a), logB(b);
    a.Bind();
    b.Bind();
    // A reset reported for a's socket reaches a, and only a.
    PostNotification(kMsgSocketNotify, a.SocketHandle(), Pack(kFdClose, 10054));
    EXPECT_EQ(logA.events, (std::vector<std::string>{"Error 10054 CEventSocket.PostSocket"}));
    EXPECT_TRUE(logB.events.empty());
    EXPECT_EQ(a.State(), SocketState::Error);

    // Unknown handles, closed sockets and look-ups nobody started are dropped.
    const int old = b.SocketHandle();
    b.CloseSocket();
    // Three cases that must be ignored: the handle of a socket that has since closed, a handle
    // never registered, and a lookup-done message for an id no lookup was started with.
    PostNotification(kMsgSocketNotify, old, Pack(kFdClose, 10054));
    PostNotification(kMsgSocketNotify, 999999, Pack(kFdRead, 0));
    PostNotification(kMsgLookupDone, 123456, Pack(0, 11001));
    EXPECT_TRUE(logB.events.empty());
    EXPECT_EQ(b.State(), SocketState::Closed);
    EXPECT_EQ(logA.events.size(), 1u);
}

TEST(ModEventSockets, ErrorTextsAndPlatformErrors) {
    EXPECT_EQ(ErrorText(10061), "Connection refused.");
    EXPECT_EQ(ErrorText(10035), "Resource temporarily unavailable.");
    EXPECT_EQ(ErrorText(11001), "Host not found.");
    EXPECT_EQ(ErrorText(11004), "Valid name, no data record of requested type.");
    EXPECT_EQ(ErrorText(10093), "Successful WSAStartup not yet performed.");
    // Numbers outside the table fall back to the same text, including 40020, which Accept raises
    // when the socket is not free.
    EXPECT_EQ(ErrorText(12345), "Unknown error.");
    EXPECT_EQ(ErrorText(40020), "Unknown error.");

    // Two platform codes can share one module number: EINPROGRESS maps like EWOULDBLOCK, and EPIPE
    // maps like ECONNRESET.
    const std::pair<int, int> kErrno[] = {
        {EWOULDBLOCK, 10035},  {EINPROGRESS, 10035},  {EADDRNOTAVAIL, 10049}, {EMSGSIZE, 10040},
        {EAFNOSUPPORT, 10047}, {ECONNREFUSED, 10061}, {ECONNRESET, 10054},    {ETIMEDOUT, 10060},
        {ENETUNREACH, 10051},  {EHOSTUNREACH, 10065}, {EADDRINUSE, 10048},    {EPIPE, 10054},
    };
    for (const auto& [err, number] : kErrno)
        EXPECT_EQ(ErrorFromErrno(err), number) << err;
    EXPECT_EQ(ErrorFromResolver(EAI_NONAME, 0), 11001);
    EXPECT_EQ(ErrorFromResolver(EAI_AGAIN, 0), 11002);
    // For EAI_SYSTEM, the second argument is treated as an errno value and translated through the
    // errno table.
    EXPECT_EQ(ErrorFromResolver(EAI_SYSTEM, ECONNREFUSED), 10061);
}

TEST(ModEventSockets, ErrorMessageIsShownOnlyWhenTheHandlerAsksForIt) {
    std::vector<std::pair<std::string, std::string>> shown;
    // The display is replaced for the lifetime of `display`, so texts that would be shown are
    // captured in `shown` instead.
    const ScopedErrorDisplay display(
        [&](const std::string& text, const std::string& title) { shown.emplace_back(text, title); });
    CEventSocket s;
    EventLog log(s);
    s.Bind();
    PostNotification(kMsgSocketNotify, s.SocketHandle(), Pack(kFdClose, 10054));
    // With no onError hook, the event still runs, but nothing is shown.
    EXPECT_TRUE(shown.empty());  // CancelDisplay arrives true

    // The first notification left the socket in the Error state; it is closed and bound again so
    // the second notification meets a registered socket.
    s.CloseSocket();
    s.Bind();
    // The hook receives pointers, so its edit to the description and its choice to allow display
    // both flow back to the socket.
    log.onError = [](int, std::string* description, bool* cancelDisplay) {
        *description += " (seen)";
        *cancelDisplay = false;
    };
    PostNotification(kMsgSocketNotify, s.SocketHandle(), Pack(kFdClose, 10054));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, "Connection reset by peer. (seen)");
    EXPECT_EQ(shown[0].second, "CEventSocket.PostSocket");
}
