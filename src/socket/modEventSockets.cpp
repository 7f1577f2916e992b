/*
 * Turns socket readiness and Qt host look-ups into numbered notifications and hands them to the
 * CEventSocket owning each handle; all state lives in one function-local ModuleState. A
 * QSocketNotifier callback (OnReadable, OnWritable) classifies readiness from the descriptor's
 * Watch and queues a Notification, and Drain delivers the queue in order through the owner's
 * WndProc. A handler that re-enters only adds to the queue. Owners call WatchConnect, WatchAccept,
 * WatchWrite and Received to say what to report next, and StopWatching before a descriptor is
 * closed. Errno and resolver codes are mapped onto Windows Sockets numbers, which ErrorText turns
 * into texts.
 */
#include "socket/modEventSockets.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QObject>
#include <QSocketNotifier>
#include <QtGlobal>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <cerrno>
#include <deque>
#include <map>
#include <memory>
#include <unordered_map>

#include "socket/CEventSocket.h"
#include "socket/HandleRegistry.h"
#include "socket/LookupReceiver.h"

namespace modEventSockets {
namespace {

// What is known of one registered socket beyond what the kernel reports.
struct Watch {
    // None reports no read readiness, as for a socket not yet connected or with a connect pending.
    // Data and Accept choose which kind a readable descriptor raises.
    enum class Reads { None, Data, Accept };

    std::uint64_t serial = 0;  // tells a socket from a later one that got the same descriptor
    int fd = -1;
    bool datagram = false;
    Reads reads = Reads::None;
    bool readAwaiting = false;  // a read or accept notification waits for its receive or accept
    bool closePosted = false;   // close is reported once per connection
    // Set by WatchConnect so that the next writable event is read as the end of a connect, not as
    // room to send.
    bool connecting = false;
    // Each notifier is made on first need and released through DropNotifier with deleteLater;
    // neither is given a parent.
    QSocketNotifier* readNotifier = nullptr;
    QSocketNotifier* writeNotifier = nullptr;
};

// msg is kMsgLookupDone or kMsgSocketNotify, wParam the look-up or socket handle, and lParam kind
// and error as Pack builds them.
struct Notification {
    unsigned msg;
    int wParam;
    unsigned lParam;
};

struct ModuleState {
    int instanceCount = 0;
    bool started = false;
    HandleRegistry sockets;
    HandleRegistry lookups;
    // An empty optional means no socket is registered. DeregisterSocket resets it, and both
    // registries, when the last one leaves.
    std::optional<std::map<int, CEventSocket*>> registered;
    std::map<int, CEventSocket*> pendingAccepts;
    std::unordered_map<int, std::unique_ptr<Watch>> watches;
    std::deque<Notification> queue;
    // True while Drain runs, so a nested PostNotification or DeliverFrom only queues.
    bool draining = false;
    // IPv4 answers by look-up id. Each is kept from OnLookedUp until Drain has handed over its
    // completion, then erased.
    std::unordered_map<int, std::uint32_t> answers;
    LookupReceiver* lookupReceiver = nullptr;
    // Starts at 1 and only grows, so every Watch gets a new serial even when a descriptor number
    // comes back.
    std::uint64_t nextSerial = 1;
    ErrorDisplay display;
};

// Function-local static, built on the first call, so no other static's order of start-up matters.
ModuleState& M() {
    static ModuleState state;
    return state;
}

// Kind goes in the low 16 bits and error in the high 16; for example Pack(kFdClose, 10054) is 0x20
// | 0x2746 << 16 = 0x27460020.
unsigned Pack(unsigned kind, int error) {
    return (kind & 0xFFFFu) | (static_cast<unsigned>(error) & 0xFFFFu) << 16;
}

void Enqueue(unsigned msg, int wParam, unsigned lParam) {
    M().queue.push_back({msg, wParam, lParam});
}

// Delivers front to back until the queue is empty, including entries that handlers add during
// delivery.
void Drain() {
    ModuleState& m = M();
    if (m.draining)
        return;
    m.draining = true;
    // The guard clears draining on every way out, also when a WndProc throws, so later posts can
    // drain again.
    struct Reset {
        ~Reset() { M().draining = false; }
    } reset;
    while (!m.queue.empty()) {
        // Copied and popped before the call, so a handler that erases queue entries (StopWatching,
        // CancelLookup) leaves nothing dangling.
        const Notification n = m.queue.front();
        m.queue.pop_front();
        const bool lookup = n.msg == kMsgLookupDone;
        // Look-up completions are routed by the look-up registry and all else by the socket
        // registry. With no owner the notification is dropped.
        CEventSocket* owner = (lookup ? m.lookups : m.sockets).Owner(n.wParam);
        if (owner != nullptr)
            owner->WndProc(n.msg, n.wParam, n.lParam);
        // The answer is erased only after WndProc returns, so LookupAnswer finds it just while the
        // completion is being handled.
        if (lookup)
            m.answers.erase(n.wParam);
    }
}

// The serial check rejects a callback left from an earlier socket whose descriptor number now
// belongs to a new Watch.
Watch* FindWatch(int fd, std::uint64_t serial) {
    const auto it = M().watches.find(fd);
    if (it == M().watches.end() || it->second->serial != serial)
        return nullptr;
    return it->second.get();
}

Watch* FindWatch(int fd) {
    const auto it = M().watches.find(fd);
    return it == M().watches.end() ? nullptr : it->second.get();
}

void OnReadable(int fd, std::uint64_t serial);
void OnWritable(int fd, std::uint64_t serial);

void UpdateReadNotifier(Watch& w) {
    // Reads are wanted only while a read kind is chosen, no close was reported and no earlier read
    // notification waits for Received.
    const bool wanted = w.reads != Watch::Reads::None && !w.closePosted && !w.readAwaiting;
    if (wanted && w.readNotifier == nullptr) {
        w.readNotifier = new QSocketNotifier(w.fd, QSocketNotifier::Read);
        // Captures fd and serial by value, never the Watch, so OnReadable looks the Watch up again
        // and ignores a stale one.
        QObject::connect(w.readNotifier, &QSocketNotifier::activated, w.readNotifier,
                         [fd = w.fd, serial = w.serial] { OnReadable(fd, serial); });
    }
    if (w.readNotifier != nullptr)
        w.readNotifier->setEnabled(wanted);
}

void EnableWriteNotifier(Watch& w) {
    if (w.writeNotifier == nullptr) {
        w.writeNotifier = new QSocketNotifier(w.fd, QSocketNotifier::Write);
        QObject::connect(w.writeNotifier, &QSocketNotifier::activated, w.writeNotifier,
                         [fd = w.fd, serial = w.serial] { OnWritable(fd, serial); });
    }
    // Enabled again on every call, because OnWritable switches it off at each activation: a write
    // notification fires once per request.
    w.writeNotifier->setEnabled(true);
}

// Hands out what was queued, then settles the read notifier of the socket that raised it: while its
// notification waits for a receive, a level-triggered notifier would otherwise fire without end.
void DeliverFrom(int fd, std::uint64_t serial) {
    // Inside an outer Drain the entry is only queued, and the running Drain picks it up.
    if (!M().draining)
        Drain();
    if (Watch* w = FindWatch(fd, serial))
        UpdateReadNotifier(*w);
}

void OnReadable(int fd, std::uint64_t serial) {
    Watch* w = FindWatch(fd, serial);
    if (w == nullptr)
        return;
    // A notifier can still fire after the state changed; UpdateReadNotifier switches it off again.
    if (w->readAwaiting || w->closePosted || w->reads == Watch::Reads::None) {
        UpdateReadNotifier(*w);
        return;
    }
    // Accept and datagram readiness are reported as they come; the next one waits for Received.
    if (w->reads == Watch::Reads::Accept) {
        w->readAwaiting = true;
        Enqueue(kMsgSocketNotify, fd, kFdAccept);
    } else if (w->datagram) {
        w->readAwaiting = true;
        Enqueue(kMsgSocketNotify, fd, kFdRead);
    } else {
        // A stream socket is readable for data, for the peer's close and for a reset: tell them apart.
        int waiting = 0;
        char probe = 0;
        // Bytes counted as waiting, or else one byte that a peek finds, are data.
        const bool counted = ::ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0;
        // r is 1 when FIONREAD counted bytes, else the peek's result: above 0 is data, 0 the
        // peer's orderly close, below 0 an error.
        if (const ssize_t r = counted ? 1 : ::recv(fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT); r > 0) {
            w->readAwaiting = true;
            Enqueue(kMsgSocketNotify, fd, kFdRead);
        } else if (r == 0) {
            w->closePosted = true;
            Enqueue(kMsgSocketNotify, fd, kFdClose);
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            w->closePosted = true;
            // For example ECONNRESET becomes 10054, reported as a close carrying that error.
            Enqueue(kMsgSocketNotify, fd, Pack(kFdClose, ErrorFromErrno(errno)));
        }
    }
    DeliverFrom(fd, serial);
}

void OnWritable(int fd, std::uint64_t serial) {
    Watch* w = FindWatch(fd, serial);
    if (w == nullptr)
        return;
    w->writeNotifier->setEnabled(false);
    if (w->connecting) {
        w->connecting = false;
        int err = 0;
        socklen_t len = sizeof err;
        // SO_ERROR holds the outcome of a non-blocking connect. If getsockopt itself fails, its
        // own errno is reported instead.
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
            err = errno;
        // Only a successful connect turns on data reads; after a failure reads stay None and no
        // read notifier runs.
        if (err == 0)
            w->reads = Watch::Reads::Data;
        Enqueue(kMsgSocketNotify, fd, Pack(kFdConnect, err == 0 ? 0 : ErrorFromErrno(err)));
        UpdateReadNotifier(*w);
    } else {
        Enqueue(kMsgSocketNotify, fd, kFdWrite);
    }
    DeliverFrom(fd, serial);
}

// Takes the field by reference so the Watch no longer points at the notifier.
void DropNotifier(QSocketNotifier*& notifier) {
    if (notifier == nullptr)
        return;
    // It may be the one whose activation is being handled right now.
    notifier->setEnabled(false);
    notifier->deleteLater();
    notifier = nullptr;
}

void OnLookedUp(const QHostInfo& info) {
    ModuleState& m = M();
    const int id = info.lookupId();
    // Ids no longer in the look-up registry, cancelled or deregistered, are ignored.
    if (!m.lookups.Contains(id))
        return;
    int error = 0;
    if (info.error() == QHostInfo::NoError) {
        // Kept only if resolution succeeded but no address in the list is IPv4.
        error = 11004;  // a name without an IPv4 address
        for (const QHostAddress& address : info.addresses()) {
            bool isIPv4 = false;
            const quint32 host = address.toIPv4Address(&isIPv4);
            if (isIPv4) {
                // toIPv4Address gives host byte order; htonl stores network order, as LookupAnswer
                // promises.
                m.answers[id] = htonl(host);
                error = 0;
                break;
            }
        }
    } else {
        // Qt reports a temporary resolver failure as UnknownError.
        error = info.error() == QHostInfo::HostNotFound ? 11001 : 11002;
    }
    // Posting drains at once, so the completion is delivered inside this callback unless a Drain
    // is already running.
    PostNotification(kMsgLookupDone, id, Pack(0, error));
}

}  // namespace

void InitiateProcesses() {
    ModuleState& m = M();
    // Counted on every call, while the start-up itself runs only on the first.
    ++m.instanceCount;
    if (m.started)
        return;
    m.lookupReceiver = new LookupReceiver(&OnLookedUp);
    m.started = true;
}

void FinalizeProcesses() {
    ModuleState& m = M();
    // before is the count prior to the decrement, so clean-up runs only when it was 1, the last
    // instance leaving.
    const int before = m.instanceCount--;
    if (before != 1 || !m.started)
        return;
    delete m.lookupReceiver;  // no late look-up answer is delivered after this
    m.lookupReceiver = nullptr;
    m.answers.clear();
    m.sockets.Reset();
    m.lookups.Reset();
    m.started = false;
}

// The handle joins the socket registry and the registered map on every call, and true is always
// returned. A Watch is made only the first time a descriptor is seen, so registering again changes
// owners but keeps the watch state.
bool RegisterSocket(int handle, CEventSocket* owner, bool /*selectEvents*/) {
    ModuleState& m = M();
    if (!m.registered)
        m.registered.emplace();
    m.sockets.Add(handle, owner);
    if (!m.watches.contains(handle)) {
        auto w = std::make_unique<Watch>();
        w->serial = m.nextSerial++;
        w->fd = handle;
        int type = 0;
        socklen_t len = sizeof type;
        if (::getsockopt(handle, SOL_SOCKET, SO_TYPE, &type, &len) == 0)
            w->datagram = type == SOCK_DGRAM;
        sockaddr_in peer{};
        socklen_t peerLen = sizeof peer;
        // Datagrams may arrive as soon as the socket is bound; an accepted stream is connected already.
        if (w->datagram || ::getpeername(handle, reinterpret_cast<sockaddr*>(&peer), &peerLen) == 0) {
            w->reads = Watch::Reads::Data;
        }
        UpdateReadNotifier(*w);
        m.watches.emplace(handle, std::move(w));
    }
    m.registered->emplace(handle, owner);
    return true;
}

void DeregisterSocket(int handle) {
    ModuleState& m = M();
    m.sockets.Remove(handle);
    // StopWatching also drops every queued readiness notification for this handle.
    StopWatching(handle);
    if (!m.registered)
        return;
    m.registered->erase(handle);
    // The last registered socket leaving resets both registries, the look-up one included.
    if (m.registered->empty()) {
        m.registered.reset();
        m.sockets.Reset();
        m.lookups.Reset();
    }
}

bool IsRegistered(int handle) {
    return M().registered && M().registered->contains(handle);
}

void SetSocketOwner(int handle, CEventSocket* owner) {
    ModuleState& m = M();
    m.sockets.SetOwner(handle, owner);
    // The registered map changes only if the handle is already in it; the registry is set either
    // way.
    if (m.registered && m.registered->contains(handle))
        (*m.registered)[handle] = owner;
}

void RegisterLookup(int handle, CEventSocket* owner) {
    M().lookups.Add(handle, owner);
}
void DeregisterLookup(int handle) {
    M().lookups.Remove(handle);
}

void PostNotification(unsigned msg, int wParam, unsigned lParam) {
    Enqueue(msg, wParam, lParam);
    Drain();
}

void WatchConnect(int handle) {
    if (Watch* w = FindWatch(handle)) {
        w->connecting = true;
        // Reads stay off while connecting; OnWritable turns them on after a successful connect.
        w->reads = Watch::Reads::None;
        UpdateReadNotifier(*w);
        EnableWriteNotifier(*w);
    }
}

void WatchAccept(int handle) {
    if (Watch* w = FindWatch(handle)) {
        w->reads = Watch::Reads::Accept;
        // Clears any waiting accept so that the next caller is reported.
        w->readAwaiting = false;
        UpdateReadNotifier(*w);
    }
}

void WatchWrite(int handle) {
    if (Watch* w = FindWatch(handle))
        EnableWriteNotifier(*w);
}

// Called by the owner after a receive or accept. It does nothing unless a notification was
// waiting, then lets the read notifier run again.
void Received(int handle) {
    Watch* w = FindWatch(handle);
    if (w == nullptr || !w->readAwaiting)
        return;
    w->readAwaiting = false;
    UpdateReadNotifier(*w);
}

void StopWatching(int handle) {
    ModuleState& m = M();
    if (const auto it = m.watches.find(handle); it != m.watches.end()) {
        // A notifier may be in the middle of its activation, so both are dropped through
        // deleteLater before the Watch is erased.
        DropNotifier(it->second->readNotifier);
        DropNotifier(it->second->writeNotifier);
        m.watches.erase(it);
    }
    // The descriptor number is reused at once by the next socket; nothing queued may reach it.
    std::erase_if(
        m.queue, [handle](const Notification& n) { return n.msg == kMsgSocketNotify && n.wParam == handle; });
}

int StartLookup(const std::string& name) {
    ModuleState& m = M();
    // -1 before the first InitiateProcesses or after the last FinalizeProcesses.
    if (m.lookupReceiver == nullptr)
        return -1;
    // Latin-1 turns each byte of the name into one character.
    return m.lookupReceiver->Start(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
}

void CancelLookup(int handle) {
    ModuleState& m = M();
    // Besides asking Qt to abort, the answer and any queued completion are removed, so the owner
    // hears nothing more of this look-up.
    QHostInfo::abortHostLookup(handle);
    m.answers.erase(handle);
    std::erase_if(m.queue,
                  [handle](const Notification& n) { return n.msg == kMsgLookupDone && n.wParam == handle; });
}

std::optional<std::uint32_t> LookupAnswer(int handle) {
    const auto it = M().answers.find(handle);
    if (it == M().answers.end())
        return std::nullopt;
    return it->second;
}

void AddPendingAccept(int handle, CEventSocket* holder) {
    // A second call for the same handle replaces its holder.
    M().pendingAccepts[handle] = holder;
}

CEventSocket* PendingAccept(int handle) {
    const auto it = M().pendingAccepts.find(handle);
    return it == M().pendingAccepts.end() ? nullptr : it->second;
}

void RemovePendingAccept(int handle) {
    M().pendingAccepts.erase(handle);
}
int PendingAcceptCount() {
    return static_cast<int>(M().pendingAccepts.size());
}

void SetErrorDisplay(ErrorDisplay display) {
    M().display = std::move(display);
}

void ShowErrorMessage(const std::string& text, const std::string& title) {
    // With no display installed the message goes to qWarning as "title: text".
    if (M().display) {
        M().display(text, title);
    } else {
        qWarning("%s: %s", title.c_str(), text.c_str());
    }
}

int InstanceCount() {
    return M().instanceCount;
}
bool IsStarted() {
    return M().started;
}
const HandleRegistry& SocketRegistry() {
    return M().sockets;
}
const HandleRegistry& LookupRegistry() {
    return M().lookups;
}
bool RegisteredSocketsExist() {
    return M().registered.has_value();
}
int RegisteredSocketCount() {
    return M().registered ? static_cast<int>(M().registered->size()) : 0;
}

int LastError() {
    // Reads errno at the moment of the call, so it belongs right after the call that failed.
    return ErrorFromErrno(errno);
}

// Several errno values share one number, for example EAGAIN and EINPROGRESS both give 10035.
// Values not listed pass through unchanged, so a result below 10000 is still an errno.
int ErrorFromErrno(int err) {
    switch (err) {
        case 0:
            return 0;
        case EINTR:
            return 10004;
        case EACCES:
        case EPERM:
            return 10013;
        case EFAULT:
            return 10014;
        case EINVAL:
            return 10022;
        case EMFILE:
        case ENFILE:
            return 10024;
        case EAGAIN:
        case EINPROGRESS:
            return 10035;
        case EALREADY:
            return 10037;
        case ENOTSOCK:
        case EBADF:
            return 10038;
        case EDESTADDRREQ:
            return 10039;
        case EMSGSIZE:
            return 10040;
        case EPROTOTYPE:
            return 10041;
        case ENOPROTOOPT:
            return 10042;
        case EPROTONOSUPPORT:
            return 10043;
        case ESOCKTNOSUPPORT:
            return 10044;
        case EOPNOTSUPP:
            return 10045;
        case EPFNOSUPPORT:
            return 10046;
        case EAFNOSUPPORT:
            return 10047;
        case EADDRINUSE:
            return 10048;
        case EADDRNOTAVAIL:
            return 10049;
        case ENETDOWN:
            return 10050;
        case ENETUNREACH:
            return 10051;
        case ENETRESET:
            return 10052;
        case ECONNABORTED:
            return 10053;
        case ECONNRESET:
        case EPIPE:
            return 10054;
        case ENOBUFS:
        case ENOMEM:
            return 10055;
        case EISCONN:
            return 10056;
        case ENOTCONN:
            return 10057;
        case ESHUTDOWN:
            return 10058;
        case ETIMEDOUT:
            return 10060;
        case ECONNREFUSED:
            return 10061;
        case EHOSTUNREACH:
        case EHOSTDOWN:
            return 10065;
        default:
            return err;
    }
}

// Maps getaddrinfo results. EAI_SYSTEM takes its error from err through ErrorFromErrno, and any
// code not listed becomes 11003.
int ErrorFromResolver(int gaiResult, int err) {
    switch (gaiResult) {
        case 0:
            return 0;
        case EAI_NONAME:
            return 11001;
        case EAI_AGAIN:
            return 11002;
        case EAI_NODATA:
        case EAI_ADDRFAMILY:
            return 11004;
        case EAI_FAMILY:
            return 10047;
        case EAI_MEMORY:
            return 10055;
        case EAI_SYSTEM:
            return ErrorFromErrno(err);
        default:
            return 11003;
    }
}

// Numbers not in the table, raw errno values passed through included, give "Unknown error.".
std::string ErrorText(int number) {
    static const std::map<int, const char*> kTexts = {
        {10004, "Interrupted function call."},
        {10013, "Permission denied."},
        {10014, "Bad address."},
        {10022, "Invalid argument."},
        {10024, "Too many open files."},
        {10035, "Resource temporarily unavailable."},
        {10036, "Operation now in progress."},
        {10037, "Operation already in progress."},
        {10038, "Socket operation on nonsocket."},
        {10039, "Destination address required."},
        {10040, "Message too long."},
        {10041, "Protocol wrong type for socket."},
        {10042, "Bad protocol option."},
        {10043, "Protocol not supported."},
        {10044, "Socket type not supported."},
        {10045, "Operation not supported."},
        {10046, "Protocol family not supported."},
        {10047, "Address family not supported by protocol family."},
        {10048, "Address already in use."},
        {10049, "Cannot assign requested address."},
        {10050, "Network is down."},
        {10051, "Network is unreachable."},
        {10052, "Network dropped connection on reset."},
        {10053, "Software caused connection abort."},
        {10054, "Connection reset by peer."},
        {10055, "No buffer space available."},
        {10056, "Socket is already connected."},
        {10057, "Socket is not connected."},
        {10058, "Cannot send after socket shutdown."},
        {10060, "Connection timed out."},
        {10061, "Connection refused."},
        {10065, "No route to host."},
        {10067, "Too many processes."},
        {10091, "Network subsystem is unavailable."},
        {10092, "Winsock.dll version out of range."},
        {10093, "Successful WSAStartup not yet performed."},
        {11001, "Host not found."},
        {11002, "Nonauthoritative host not found."},
        {11003, "This is a nonrecoverable error."},
        {11004, "Valid name, no data record of requested type."},
    };
    const auto it = kTexts.find(number);
    return it == kTexts.end() ? "Unknown error." : it->second;
}

}  // namespace modEventSockets
