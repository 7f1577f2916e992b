#include "socket/CEventSocket.h"

#include <QPointer>
#include <QtGlobal>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cmath>

#include "socket/ScopeExit.h"
#include "socket/modEventSockets.h"

using modEventSockets::ErrorText;
using modEventSockets::LastError;

namespace {

constexpr int kInvalidState = 40020;
constexpr const char* kInvalidStateText = "Invalid operation at current state";
constexpr int kBadArgument = 40014;
constexpr const char* kBadArgumentText =
    "The argument passed to a function was not in the correct format or in the specified range.";
constexpr const char* kInvalidArgumentText = "Invalid argument";
constexpr int kUnsupportedType = 40018;
constexpr const char* kUnsupportedTypeText = "Unsupported variant type.";
constexpr int kWrongState = 40006;
constexpr const char* kWrongStateText =
    "Wrong protocol or connection state for the requested transaction or request";
constexpr int kNotStarted = 10093;
constexpr int kWouldBlock = 10035;
constexpr int kAddressNotAvailable = 10049;
constexpr int kMessageTooLong = 10040;
constexpr int kFamilyNotSupported = 10047;
// No option tells the largest datagram here; this is the largest IPv4 UDP payload.
constexpr int kUdpMaxMessage = 65507;
// Most callers one accept notification takes.
constexpr int kAcceptBatch = 64;

[[noreturn]] void Raise(int number, const std::string& description, const char* operation) {
    throw SocketError(number, description, std::string("CEventSocket.") + operation);
}

[[noreturn]] void RaisePlatform(int number, const char* operation) {
    Raise(number, ErrorText(number), operation);
}

std::string Dotted(std::uint32_t networkAddress) {
    in_addr address{};
    address.s_addr = networkAddress;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

// An IPv6 literal without brackets ("::1"); a host name or a dotted address is none.
std::optional<in6_addr> ParseIPv6(const std::string& text) {
    in6_addr address{};
    if (::inet_pton(AF_INET6, text.c_str(), &address) != 1)
        return std::nullopt;
    return address;
}

std::optional<std::uint32_t> ParseDotted(const std::string& text) {
    in_addr address{};
    if (::inet_pton(AF_INET, text.c_str(), &address) != 1)
        return std::nullopt;
    return address.s_addr;
}

struct AddressResult {
    std::optional<std::uint32_t> address;
    int error = 0;
};

// A dotted address as it is, any other text looked up at once (blocking).
AddressResult AddressFromText(const std::string& text) {
    if (const auto dotted = ParseDotted(text))
        return {dotted, 0};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int result = ::getaddrinfo(text.c_str(), nullptr, &hints, &list);
    if (result != 0 || list == nullptr) {
        const int err = errno;
        if (list != nullptr)
            ::freeaddrinfo(list);
        return {std::nullopt, result != 0 ? modEventSockets::ErrorFromResolver(result, err) : 11004};
    }
    const std::uint32_t first = reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(list);
    return {first, 0};
}

sockaddr_in SocketAddress(std::uint32_t networkAddress, int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = networkAddress;
    return address;
}

struct EndpointResult {
    bool ok = false;
    int port = 0;
    std::string ip;
};

// The far end (peer) or our own end of a socket.
EndpointResult EndpointOf(int fd, bool peer) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    auto* raw = reinterpret_cast<sockaddr*>(&address);
    if ((peer ? ::getpeername(fd, raw, &length) : ::getsockname(fd, raw, &length)) != 0)
        return {};
    if (address.ss_family == AF_INET6) {
        const auto* six = reinterpret_cast<const sockaddr_in6*>(&address);
        char text[INET6_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET6, &six->sin6_addr, text, sizeof text);
        return {true, ntohs(six->sin6_port), text};
    }
    const auto* four = reinterpret_cast<const sockaddr_in*>(&address);
    return {true, ntohs(four->sin_port), Dotted(four->sin_addr.s_addr)};
}

EndpointResult PeerOf(int fd) {
    return EndpointOf(fd, true);
}
EndpointResult LocalOf(int fd) {
    return EndpointOf(fd, false);
}

// A numeric value rounded to a whole number (half to even, as the automation conversions do);
// nothing when the value is not numeric.
std::optional<long long> WholeNumber(const SocketValue& value) {
    const auto number = value.ToNumber();
    if (!number)
        return std::nullopt;
    if (std::isnan(*number))
        return -1;
    constexpr double kLimit = 9e15;
    return static_cast<long long>(std::nearbyint(std::clamp(*number, -kLimit, kLimit)));
}

// A port given as an argument: 40018 when it is no number, 40014 outside lowest..65535.
int PortArgument(const SocketValue& value, int lowest, const char* operation) {
    const auto number = WholeNumber(value);
    if (!number)
        Raise(kUnsupportedType, kUnsupportedTypeText, operation);
    if (*number < lowest || *number > 65535)
        Raise(kBadArgument, kBadArgumentText, operation);
    return static_cast<int>(*number);
}

bool IsTextual(int type) {
    return type == kVarString || type == kVarByteArray;
}

// What a read delivers when there is nothing to deliver: an empty byte array, which a text
// variable holds as the empty text.
SocketValue EmptyResult(const SocketValue& data) {
    return data.TypeCode() == kVarString ? SocketValue::FromString({}) : SocketValue::FromBytes({});
}

SocketValue MakeResult(int type, std::string bytes) {
    if (type == kVarString)
        return SocketValue::FromString(std::move(bytes));
    if (type == kVarByteArray)
        return SocketValue::FromBytes(std::move(bytes));
    return SocketValue::FromLayout(type, std::move(bytes));
}

void SetReuseAddress(int fd, bool on) {
    const int value = on ? 1 : 0;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &value, sizeof value);
}

// Binds so that a port belongs to one socket. No socket here carries SO_REUSEADDR while it is bound
// without listening, so a plain bind fails on every such holder. Only a port that is taken is tried
// once more with the option, which gets past nothing but sockets that carry it and do not listen: the
// connections, live or closing (TIME_WAIT), of a listener that was closed. So a listener can be
// restarted on its port at once. The socket drops the option again and keeps its port to itself.
// Answers 0 or the errno of the bind.
int BindTo(int fd, const sockaddr_in& address, bool stream) {
    const auto bindOnce = [&] {
        return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
    };
    int err = bindOnce();
    if (err != EADDRINUSE || !stream)
        return err;
    SetReuseAddress(fd, true);
    err = bindOnce();
    SetReuseAddress(fd, false);
    return err;
}

int WaitingBytes(int fd) {
    int waiting = 0;
    if (fd == -1 || ::ioctl(fd, FIONREAD, &waiting) != 0)
        return 0;
    return waiting;
}

}  // namespace

CEventSocket::CEventSocket(QObject* parent) : QObject(parent) {
    modEventSockets::InitiateProcesses();
}

CEventSocket::~CEventSocket() {
    try {
        CancelHostLookups();
        if (!m_isAcceptPlaceholder)
            DestroySocket();
    } catch (const SocketError& e) {
        qWarning("%s", e.what());
    }
    modEventSockets::FinalizeProcesses();
}

// ---------------------------------------------------------------------------------------------
// Properties

void CEventSocket::SetRemotePort(int port) {
    if (m_protocol == SocketProtocol::TcpProtocol && m_state != SocketState::Closed) {
        Raise(kInvalidState, kInvalidStateText, "RemotePort");
    }
    if (port < 0 || port > 65535)
        Raise(kBadArgument, kBadArgumentText, "RemotePort");
    m_remotePort = port;
}

void CEventSocket::SetRemoteHost(const std::string& host) {
    if (m_protocol == SocketProtocol::TcpProtocol && m_state != SocketState::Closed) {
        Raise(kInvalidState, kInvalidStateText, "RemoteHost");
    }
    m_remoteHost = host;
}

void CEventSocket::SetLocalPort(int port) {
    if (m_state != SocketState::Closed)
        Raise(kInvalidState, kInvalidStateText, "LocalPort");
    if (port < 0 || port > 65535)
        Raise(kBadArgument, kBadArgumentText, "LocalPort");
    m_localPort = port;
}

void CEventSocket::SetProtocol(SocketProtocol protocol) {
    if (m_state != SocketState::Closed)
        Raise(kInvalidState, kInvalidStateText, "Protocol");
    m_protocol = protocol;
}

std::string CEventSocket::LocalHostName() const {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        RaisePlatform(LastError(), "GetLocalHostName");
    return name;
}

std::string CEventSocket::LocalIP() const {
    if (m_state == SocketState::Connected)
        return m_localIP;
    const std::string name = LocalHostName();
    const AddressResult result = AddressFromText(name);
    if (!result.address)
        RaisePlatform(result.error, "GetLocalIP");
    return Dotted(*result.address);
}

int CEventSocket::BytesReceived() const {
    if (m_protocol == SocketProtocol::TcpProtocol)
        return static_cast<int>(m_recvBuffer.Size());
    return WaitingBytes(m_socketHandle);
}

// ---------------------------------------------------------------------------------------------
// Creating, binding and connecting

bool CEventSocket::SocketExists(bool ipv6) {
    if (m_socketHandle != -1)
        return true;
    const bool tcp = m_protocol == SocketProtocol::TcpProtocol;
    const int fd = ::socket(ipv6 && tcp ? AF_INET6 : AF_INET,
                            (tcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        RaiseErrorEvent(LastError(), "CEventSocket.SocketExists");
        return false;
    }
    m_socketHandle = fd;
    ++m_generation;
    ProcessOptions();
    modEventSockets::RegisterSocket(fd, this, true);
    return true;
}

void CEventSocket::ProcessOptions() {
    if (m_protocol == SocketProtocol::TcpProtocol) {
        int size = 0;
        socklen_t length = sizeof size;
        if (::getsockopt(m_socketHandle, SOL_SOCKET, SO_RCVBUF, &size, &length) != 0) {
            RaisePlatform(LastError(), "ProcessOptions");
        }
        m_recvChunkSize = size;
        length = sizeof size;
        if (::getsockopt(m_socketHandle, SOL_SOCKET, SO_SNDBUF, &size, &length) != 0) {
            RaisePlatform(LastError(), "ProcessOptions");
        }
        m_sendChunkSize = size;
    } else {
        const int on = 1;
        if (::setsockopt(m_socketHandle, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
            RaisePlatform(LastError(), "ProcessOptions");
        }
        m_recvChunkSize = kUdpMaxMessage;
        m_sendChunkSize = kUdpMaxMessage;
    }
}

bool CEventSocket::BindInternal(std::optional<SocketValue> localPort, std::optional<std::string> localIP) {
    if (m_state == SocketState::Open)
        return true;
    int port = m_localPort;
    if (localPort)
        port = PortArgument(*localPort, 0, "BindInternal");
    std::uint32_t address = htonl(INADDR_ANY);
    if (localIP && !localIP->empty()) {
        const AddressResult result = AddressFromText(*localIP);
        if (!result.address)
            Raise(kBadArgument, kInvalidArgumentText, "BindInternal");
        address = *result.address;
    }
    if (!SocketExists())
        return false;
    const sockaddr_in bound = SocketAddress(address, port);
    if (const int err = BindTo(m_socketHandle, bound, m_protocol == SocketProtocol::TcpProtocol); err != 0) {
        RaisePlatform(modEventSockets::ErrorFromErrno(err), "BindInternal");
    }
    if (port != 0) {
        m_localPort = port;
    } else {
        const EndpointResult local = LocalOf(m_socketHandle);
        if (!local.ok)
            RaisePlatform(LastError(), "BindInternal");
        m_boundLocalPort = local.port;
    }
    return true;
}

void CEventSocket::Connect(std::optional<SocketValue> remoteHost, std::optional<SocketValue> remotePort) {
    if (m_state != SocketState::Closed)
        Raise(kInvalidState, kInvalidStateText, "Connect");
    if (remoteHost)
        m_remoteHost = remoteHost->ToText();
    // Port 0 is refused here although the RemotePort property takes it.
    if (remotePort)
        m_remotePort = PortArgument(*remotePort, 1, "Connect");
    // An IPv6 literal is connected to over IPv6; names are still looked up for IPv4.
    const auto literal6 = m_protocol == SocketProtocol::TcpProtocol && m_socketHandle == -1
                              ? ParseIPv6(m_remoteHost)
                              : std::nullopt;
    if (!SocketExists(literal6.has_value()))
        return;
    if (literal6) {
        ConnectToIPv6(*literal6);
        return;
    }
    if (!BindInternal(std::nullopt, std::nullopt))
        return;
    if (m_protocol == SocketProtocol::UdpProtocol) {
        m_state = SocketState::Open;
        return;
    }
    if (const auto address = ResolveIfHostname(m_remoteHost))
        ConnectToIP(*address, 0);
}

std::optional<std::uint32_t> CEventSocket::ResolveIfHostname(const std::string& host) {
    if (const auto dotted = ParseDotted(host))
        return dotted;
    m_state = SocketState::ResolvingHost;
    const int handle = modEventSockets::StartLookup(host);
    if (handle < 0) {
        RaiseErrorEvent(kNotStarted, "CEventSocket.ResolveIfHostname");
        return std::nullopt;
    }
    modEventSockets::RegisterLookup(handle, this);
    m_pendingLookups.push_back(handle);
    m_currentLookup = handle;
    return std::nullopt;
}

void CEventSocket::HostLookupDone(int handle, int error) {
    std::erase(m_pendingLookups, handle);
    modEventSockets::DeregisterLookup(handle);
    // An answer to a look-up this object gave up (closed, then connected again) is not the answer
    // to the look-up it waits for now.
    if (handle != m_currentLookup)
        return;
    m_currentLookup = -1;
    if (m_state != SocketState::ResolvingHost)
        return;
    const auto address = modEventSockets::LookupAnswer(handle);
    if (error != 0 || !address) {
        ConnectToIP(0, error != 0 ? error : 11001);
        return;
    }
    m_state = SocketState::HostResolved;
    ConnectToIP(*address, 0);
}

void CEventSocket::ConnectToIP(std::uint32_t address, int error) {
    if (error != 0) {
        RaiseErrorEvent(error, "CEventSocket.ConnectToIP");
        return;
    }
    const sockaddr_in remote = SocketAddress(address, m_remotePort);
    ConnectToAddress(&remote, sizeof remote);
}

void CEventSocket::ConnectToIPv6(const in6_addr& address) {
    // Bound to the local port asked for, if any; else the connect picks one, as for IPv4.
    if (m_localPort != 0) {
        sockaddr_in6 local{};
        local.sin6_family = AF_INET6;
        local.sin6_addr = in6addr_any;
        local.sin6_port = htons(static_cast<std::uint16_t>(m_localPort));
        if (::bind(m_socketHandle, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
            RaisePlatform(modEventSockets::ErrorFromErrno(errno), "BindInternal");
    }
    sockaddr_in6 remote{};
    remote.sin6_family = AF_INET6;
    remote.sin6_addr = address;
    remote.sin6_port = htons(static_cast<std::uint16_t>(m_remotePort));
    ConnectToAddress(&remote, sizeof remote);
}

void CEventSocket::ConnectToAddress(const void* remote, unsigned length) {
    m_state = SocketState::Connecting;
    const int result = ::connect(m_socketHandle, static_cast<const sockaddr*>(remote), length);
    const int err = result == 0 ? 0 : errno;
    if (result == 0 || err == EINPROGRESS || err == EINTR) {
        modEventSockets::WatchConnect(m_socketHandle);
        return;
    }
    // On Linux EAGAIN from connect() means no free local port, not a connection under way.
    const int number = err == EAGAIN ? 10055 : modEventSockets::ErrorFromErrno(err);
    if (number == kAddressNotAvailable)
        RaisePlatform(kAddressNotAvailable, "ConnectToIP");
    RaiseErrorEvent(number, "CEventSocket.ConnectToIP");
}

// ---------------------------------------------------------------------------------------------
// Notifications

void CEventSocket::WndProc(unsigned uMsg, int wParam, unsigned lParam) noexcept {
    const unsigned kind = lParam & 0xFFFFu;
    const int error = static_cast<int>(lParam >> 16);
    const QPointer<CEventSocket> alive(this);
    try {
        if (uMsg == modEventSockets::kMsgLookupDone) {
            HostLookupDone(wParam, error);
        } else if (uMsg == modEventSockets::kMsgSocketNotify) {
            PostSocket(kind, error);
        }
    } catch (const SocketError& e) {
        // Nobody called us: what is raised while handling a notification goes to the Error event,
        // unless a handler deleted this socket before the error left it.
        if (!alive)
            return;
        try {
            EmitError(e.Number(), e.Description(), e.Source());
        } catch (const std::exception& inner) {
            qWarning("%s", inner.what());
        }
    } catch (const std::exception& e) {
        qWarning("%s", e.what());
    }
}

void CEventSocket::PostSocket(unsigned kind, int error) {
    if (error != 0) {
        RaiseErrorEvent(error, "CEventSocket.PostSocket");
        return;
    }
    switch (kind) {
        case modEventSockets::kFdRead:
            OnRead();
            break;
        case modEventSockets::kFdWrite:
            if (m_state == SocketState::Connected && !m_sendBuffer.Empty())
                SendBufferedData();
            break;
        case modEventSockets::kFdAccept:
            if (m_state == SocketState::Listening)
                OnAccept();
            break;
        case modEventSockets::kFdConnect:
            if (m_state == SocketState::Connecting) {
                ReadLocalAddress();
                ReadPeerAddress();
                m_state = SocketState::Connected;
                emit ConnectEvent();
            }
            break;
        case modEventSockets::kFdClose:
            if (m_state == SocketState::Connected)
                OnClose();
            break;
        default:
            break;
    }
}

void CEventSocket::OnRead() {
    if (m_protocol == SocketProtocol::TcpProtocol) {
        if (m_state == SocketState::Connected && RecvDataToBuffer() > 0) {
            emit DataArrival(static_cast<int>(m_recvBuffer.Size()));
        }
        return;
    }
    if (m_state != SocketState::Open)
        return;
    const int waiting = WaitingBytes(m_socketHandle);
    const std::uint64_t generation = m_generation;
    const std::uint64_t taken = m_datagramsTaken;
    const QPointer<CEventSocket> alive(this);
    if (waiting > 0)
        emit DataArrival(waiting);
    // A datagram the handler left unread is dropped, so the next one can be announced; one it read
    // is gone already and the following datagram is kept.
    if (alive && generation == m_generation && m_state == SocketState::Open && taken == m_datagramsTaken) {
        DropDatagram();
    }
}

void CEventSocket::OnClose() {
    // Handlers may close the socket (or open another, or delete this one) from inside the events
    // raised here, so the object, its state and its socket are checked again after every one of them.
    const QPointer<CEventSocket> alive(this);
    const std::uint64_t generation = m_generation;
    auto stillConnected = [&] {
        return alive && m_state == SocketState::Connected && generation == m_generation;
    };
    int waiting = GetBufferLenTCP();
    // After the peer's close nothing is added to what waits; the budget keeps it so all the same.
    long long budget = waiting;
    while (waiting > 0 && budget > 0 && stillConnected()) {
        const int received = RecvDataToBuffer();
        if (received <= 0)
            break;
        budget -= received;
        emit DataArrival(static_cast<int>(m_recvBuffer.Size()));
        if (!stillConnected())
            return;
        waiting = GetBufferLenTCP();
    }
    if (stillConnected()) {
        m_state = SocketState::Closing;
        emit CloseSocketEvent();
    }
}

int CEventSocket::RecvDataToBuffer(int limit) {
    int most = m_recvChunkSize > 0 ? m_recvChunkSize : 1;
    if (limit > 0)
        most = std::min(most, limit);
    const auto chunk = static_cast<std::size_t>(most);
    char* tail = m_recvBuffer.Reserve(chunk);
    const ssize_t n = ::recv(m_socketHandle, tail, chunk, MSG_DONTWAIT);
    const int err = errno;
    m_recvBuffer.Commit(n > 0 ? static_cast<std::size_t>(n) : 0);
    modEventSockets::Received(m_socketHandle);
    if (n > 0)
        return static_cast<int>(n);
    // Nothing waiting after all (a notification that was overtaken) is no failure.
    if (n == 0 || err == EAGAIN || err == EINTR)
        return 0;
    m_state = SocketState::Error;
    RaisePlatform(modEventSockets::ErrorFromErrno(err), "RecvDataToBuffer");
}

int CEventSocket::GetBufferLenTCP() {
    int waiting = 0;
    if (::ioctl(m_socketHandle, FIONREAD, &waiting) != 0) {
        RaiseErrorEvent(LastError(), "CEventSocket.GetBufferLenTCP");
        return -1;
    }
    return waiting;
}

void CEventSocket::ReadLocalAddress() {
    const EndpointResult local = LocalOf(m_socketHandle);
    m_boundLocalPort = local.port;
    m_localIP = local.ip;
}

void CEventSocket::ReadPeerAddress() {
    const EndpointResult peer = PeerOf(m_socketHandle);
    m_remotePort = peer.port;
    m_remoteHostIP = peer.ip;
    if (!peer.ok)
        m_remoteHost.clear();
}

// ---------------------------------------------------------------------------------------------
// Server side

void CEventSocket::Bind(std::optional<SocketValue> localPort, std::optional<std::string> localIP) {
    if (m_state != SocketState::Closed)
        Raise(kInvalidState, kInvalidStateText, "Bind");
    if (BindInternal(std::move(localPort), std::move(localIP)))
        m_state = SocketState::Open;
}

void CEventSocket::Listen(int backlog) {
    if (m_state != SocketState::Closed && m_state != SocketState::Open) {
        Raise(kInvalidState, kInvalidStateText, "Listen");
    }
    if (!SocketExists())
        return;
    if (!BindInternal(std::nullopt, std::nullopt))
        return;
    // The accepted connections inherit the option, so that once this listener is closed, what is
    // left of them does not keep a new listener off the port (see BindTo).
    const bool stream = m_protocol == SocketProtocol::TcpProtocol;
    if (stream)
        SetReuseAddress(m_socketHandle, true);
    if (::listen(m_socketHandle, backlog) != 0) {
        const int number = LastError();
        if (stream)
            SetReuseAddress(m_socketHandle, false);
        RaisePlatform(number, "Listen");
    }
    m_state = SocketState::Listening;
    modEventSockets::WatchAccept(m_socketHandle);
}

void CEventSocket::OnAccept() {
    // One notification takes the callers that queued up meanwhile, a bounded number of them: one
    // pass of the event loop per caller is too slow for a burst, whose callers the platform drops
    // once its queue is full.
    const QPointer<CEventSocket> alive(this);
    const std::uint64_t generation = m_generation;
    for (int taken = 0; taken < kAcceptBatch; ++taken) {
        const int fd = ::accept4(m_socketHandle, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        const int err = errno;
        modEventSockets::Received(m_socketHandle);
        if (fd < 0) {
            // A caller that gave up before we got to it is no fault of the listener.
            if (err == EINTR || err == ECONNABORTED)
                continue;
            if (err != EAGAIN)
                RaiseErrorEvent(modEventSockets::ErrorFromErrno(err), "CEventSocket.PostSocket");
            return;
        }
        HoldIncomingConnection(fd);
        if (!alive || m_state != SocketState::Listening || generation != m_generation)
            return;
    }
}

void CEventSocket::HoldIncomingConnection(int handle) {
    auto* holder = new CEventSocket;
    try {
        holder->Accept(handle);
    } catch (const SocketError&) {
        delete holder;
        ::close(handle);
        throw;
    }
    modEventSockets::AddPendingAccept(handle, holder);
    // A request the handler left alone is closed and nobody keeps it; so is one whose handler let an
    // error escape or deleted the listener.
    const ScopeExit closeUnaccepted([handle] { CloseUnacceptedRequest(handle); });

    // While the handler runs, RemoteHostIP and RemotePort name the caller; afterwards the listener
    // shows its own values again, however the handler ended.
    const QPointer<CEventSocket> alive(this);
    const ScopeExit restore([this, alive, host = m_remoteHost, ip = m_remoteHostIP, port = m_remotePort] {
        if (alive && m_state == SocketState::Listening) {
            m_remoteHost = host;
            m_remoteHostIP = ip;
            m_remotePort = port;
        }
    });
    m_remoteHost.clear();
    const EndpointResult caller = PeerOf(handle);
    m_remotePort = caller.port;
    m_remoteHostIP = caller.ip;

    emit ConnectionRequest(handle);
}

void CEventSocket::CloseUnacceptedRequest(int handle) {
    CEventSocket* left = modEventSockets::PendingAccept(handle);
    if (left == nullptr)
        return;
    modEventSockets::RemovePendingAccept(handle);
    modEventSockets::StopWatching(handle);
    ::close(handle);
    modEventSockets::DeregisterSocket(handle);
    delete left;  // a placeholder never closes its socket
}

void CEventSocket::Accept(int requestID) {
    if (m_state != SocketState::Closed)
        Raise(kInvalidState, kInvalidStateText, "Accept");
    m_socketHandle = requestID;
    m_protocol = SocketProtocol::TcpProtocol;
    try {
        ProcessOptions();
    } catch (const SocketError&) {
        // Not a socket we can use: keep no handle, or a later close would close someone else's.
        m_socketHandle = -1;
        m_sendChunkSize = 0;
        m_recvChunkSize = 0;
        throw;
    }
    ++m_generation;
    CEventSocket* holder = modEventSockets::PendingAccept(requestID);
    if (holder == nullptr) {
        if (!modEventSockets::IsRegistered(requestID)) {
            m_isAcceptPlaceholder = true;
            m_state = SocketState::Connected;
            ReadLocalAddress();
            modEventSockets::RegisterSocket(requestID, this, false);
            return;
        }
        m_socketHandle = -1;
        m_sendChunkSize = 0;
        m_recvChunkSize = 0;
        Raise(kWrongState, kWrongStateText, "Accept");
    }

    modEventSockets::RemovePendingAccept(requestID);
    holder->DrainHeldConnection();
    ReadLocalAddress();
    ReadPeerAddress();
    m_state = SocketState::Connected;
    if (!holder->m_recvBuffer.Empty())
        m_recvBuffer.Append(holder->m_recvBuffer.Take(holder->m_recvBuffer.Size()));
    const bool peerClosed = holder->m_state == SocketState::Closing;
    modEventSockets::SetSocketOwner(requestID, this);
    delete holder;  // a placeholder never closes its socket

    const std::uint64_t generation = m_generation;
    const QPointer<CEventSocket> alive(this);
    if (!m_recvBuffer.Empty())
        emit DataArrival(static_cast<int>(m_recvBuffer.Size()));
    if (alive && peerClosed && m_state == SocketState::Connected && generation == m_generation) {
        m_state = SocketState::Closing;
        emit CloseSocketEvent();
    }
}

void CEventSocket::DrainHeldConnection() {
    // What the caller sent (and whether it closed) before the application accepted: only what was
    // waiting when the accept began, and no more than the limit, or a caller that streams without
    // pause would hold the event loop here. Read notifications deliver the rest.
    if (m_socketHandle == -1 || m_state != SocketState::Connected)
        return;
    int budget = std::min(WaitingBytes(m_socketHandle), kHeldReadLimit);
    try {
        while (budget > 0) {
            const int received = RecvDataToBuffer(budget);
            if (received <= 0)
                break;
            budget -= received;
        }
    } catch (const SocketError&) {
        return;  // a reset: the new owner hears of it through its own notifications
    }
    char probe = 0;
    if (::recv(m_socketHandle, &probe, 1, MSG_PEEK | MSG_DONTWAIT) == 0)
        m_state = SocketState::Closing;
}

// ---------------------------------------------------------------------------------------------
// Reading

int CEventSocket::GetData(SocketValue& data, int* varType, SocketValue* maxLen) {
    return ReadData(data, varType, maxLen, false);
}

int CEventSocket::PeekData(SocketValue& data, int* varType, SocketValue* maxLen) {
    return ReadData(data, varType, maxLen, true);
}

int CEventSocket::ReadData(SocketValue& data, int* varType, SocketValue* maxLen, bool peek) {
    const char* operation = peek ? "PeekData" : "GetData";
    const bool tcp = m_protocol == SocketProtocol::TcpProtocol;
    int available = 0;
    if (tcp) {
        // Bytes that came before the peer's close stay readable in Closing, the close handler
        // included; losing them there would lose the end of every answer.
        const bool readable = m_state == SocketState::Connected || m_state == SocketState::Closing ||
                              (!peek && m_isAcceptPlaceholder);
        if (!readable)
            Raise(kWrongState, kWrongStateText, operation);
        available = static_cast<int>(m_recvBuffer.Size());
    } else {
        if (m_state != SocketState::Open)
            Raise(kWrongState, kWrongStateText, operation);
        available = WaitingBytes(m_socketHandle);
        if (available == 0)
            return 0;
    }
    std::optional<long long> limit;
    if (maxLen != nullptr) {
        const auto number = WholeNumber(*maxLen);
        if (!number) {
            *maxLen = SocketValue(available);
            limit = available;
        } else {
            if (*number < 0)
                Raise(kBadArgument, kBadArgumentText, operation);
            limit = *number;
        }
    }
    int type = kVarByteArray;
    if (!data.IsEmpty()) {
        type = data.TypeCode();
        if (varType != nullptr)
            *varType = type;
    } else if (varType != nullptr) {
        type = *varType;
    }
    if (!SocketValue::IsSupported(type))
        Raise(kUnsupportedType, kUnsupportedTypeText, "RecvData");
    if (!tcp)
        return RecvDataUDP(data, peek, type, limit, available);

    if (IsTextual(type)) {
        const auto take =
            static_cast<std::size_t>(limit ? std::min<long long>(*limit, available) : available);
        if (take == 0) {
            data = EmptyResult(data);
            return 0;
        }
        data = MakeResult(type, peek ? m_recvBuffer.Peek(take) : m_recvBuffer.Take(take));
        return static_cast<int>(take);
    }
    const int size = SocketValue::FixedSize(type);
    if (available < size)
        return 0;
    const auto bytes = static_cast<std::size_t>(size);
    data = MakeResult(type, peek ? m_recvBuffer.Peek(bytes) : m_recvBuffer.Take(bytes));
    return size;
}

int CEventSocket::RecvDataUDP(SocketValue& data, bool peek, int type, std::optional<long long> maxLen,
                              int available) {
    int want = 0;
    if (IsTextual(type)) {
        if (maxLen && *maxLen == 0) {
            data = EmptyResult(data);
            DropDatagram();
            RaisePlatform(kMessageTooLong, "RecvData");
        }
        want = static_cast<int>(maxLen ? std::min<long long>(*maxLen, available) : available);
    } else {
        want = SocketValue::FixedSize(type);
        if (available < want)
            return 0;
    }
    std::string bytes(static_cast<std::size_t>(want), '\0');
    sockaddr_in sender{};
    iovec part{bytes.data(), bytes.size()};
    msghdr message{};
    message.msg_name = &sender;
    message.msg_namelen = sizeof sender;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    const ssize_t n = ::recvmsg(m_socketHandle, &message, (peek ? MSG_PEEK : 0) | MSG_DONTWAIT);
    const int err = errno;
    if (!peek && n >= 0)
        ++m_datagramsTaken;
    modEventSockets::Received(m_socketHandle);
    if (n < 0)
        RaisePlatform(modEventSockets::ErrorFromErrno(err), "RecvData");
    bytes.resize(static_cast<std::size_t>(n));
    m_remotePort = ntohs(sender.sin_port);
    m_remoteHostIP = Dotted(sender.sin_addr.s_addr);
    data = MakeResult(type, std::move(bytes));
    // Asked for less than the datagram holds: the part read is delivered, the rest is lost.
    if ((message.msg_flags & MSG_TRUNC) != 0)
        RaisePlatform(kMessageTooLong, "RecvData");
    return static_cast<int>(n);
}

void CEventSocket::DropDatagram() {
    char discard = 0;
    if (::recv(m_socketHandle, &discard, 1, MSG_DONTWAIT) >= 0)
        ++m_datagramsTaken;
    modEventSockets::Received(m_socketHandle);
}

// ---------------------------------------------------------------------------------------------
// Sending

void CEventSocket::SendData(const SocketValue& data) {
    const bool udp = m_protocol == SocketProtocol::UdpProtocol;
    if (udp) {
        if (!SocketExists())
            return;
        if (!BindInternal(std::nullopt, std::nullopt))
            return;
        m_state = SocketState::Open;
    } else if (m_state != SocketState::Connected) {
        Raise(kWrongState, kWrongStateText, "SendData");
    }
    if (!SocketValue::IsSupported(data.TypeCode()))
        Raise(kUnsupportedType, kUnsupportedTypeText, "SendData");
    if (data.Bytes().empty())
        return;
    const bool wasEmpty = m_sendBuffer.Empty();
    m_sendBuffer.Append(data.Bytes());
    if (!wasEmpty)
        return;  // the next write notification (or the running flush) sends it
    if (udp) {
        SendBufferedDataUDP();
    } else {
        SendBufferedData();
    }
}

void CEventSocket::SendBufferedData() {
    // A SendData from a SendProgress or SendComplete handler only appends; this loop sends it.
    if (m_flushing)
        return;
    m_flushing = true;
    const QPointer<CEventSocket> alive(this);
    const ScopeExit reset([this, alive] {
        if (alive)
            m_flushing = false;
    });

    const std::uint64_t generation = m_generation;
    long long count = 0;
    while (!m_sendBuffer.Empty() && generation == m_generation) {
        const std::size_t length = m_sendBuffer.Size();
        const std::size_t chunk = std::min(length, static_cast<std::size_t>(std::max(m_sendChunkSize, 1)));
        const ssize_t n = ::send(m_socketHandle, m_sendBuffer.Data(), chunk, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            const int err = errno;
            if (err == EINTR)
                continue;
            if (err == EAGAIN) {
                modEventSockets::WatchWrite(m_socketHandle);
                if (count > 0)
                    emit SendProgress(static_cast<int>(count), static_cast<int>(length));
                return;
            }
            RaiseErrorEvent(modEventSockets::ErrorFromErrno(err), "CEventSocket.SendBufferedData");
            return;
        }
        count += n;
        if (static_cast<std::size_t>(n) < length) {
            m_sendBuffer.Consume(static_cast<std::size_t>(n));
            continue;
        }
        m_sendBuffer.Clear();
        emit SendProgress(static_cast<int>(count), 0);
        if (!alive || generation != m_generation)
            return;
        emit SendComplete();
        if (!alive)
            return;
        count = 0;
    }
}

void CEventSocket::SendBufferedDataUDP() {
    const AddressResult target = AddressFromText(m_remoteHost);
    if (!target.address) {
        m_sendBuffer.Clear();
        if (target.error == kFamilyNotSupported)
            RaisePlatform(kFamilyNotSupported, "SendBufferedDataUDP");
        Raise(kBadArgument, kInvalidArgumentText, "SendBufferedDataUDP");
    }
    const std::string datagram = m_sendBuffer.Take(m_sendBuffer.Size());
    const sockaddr_in to = SocketAddress(*target.address, m_remotePort);
    const ssize_t n = ::sendto(m_socketHandle, datagram.data(), datagram.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
                               reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (n >= 0)
        return;
    const int number = modEventSockets::ErrorFromErrno(errno);
    if (number == kWouldBlock)
        RaisePlatform(kWouldBlock, "SendBufferedDataUDP");
    RaiseErrorEvent(number, "CEventSocket.SendBufferedDataUDP");
}

// ---------------------------------------------------------------------------------------------
// Closing

void CEventSocket::CloseSocket() {
    if (m_socketHandle == -1) {
        // Only a failed socket creation leaves Error without a socket; with nothing to close, the
        // object is ready for the next Connect instead of refusing it for ever.
        if (m_state == SocketState::Error)
            m_state = SocketState::Closed;
        return;
    }
    m_state = SocketState::Closing;
    CancelHostLookups();
    DestroySocket();
    m_boundLocalPort = 0;
    m_remoteHostIP.clear();
    m_recvBuffer.Clear();
    m_sendBuffer.Clear();
    m_sendChunkSize = 0;
    m_recvChunkSize = 0;
    m_state = SocketState::Closed;
}

void CEventSocket::CancelHostLookups() {
    for (const int handle : m_pendingLookups) {
        modEventSockets::CancelLookup(handle);
        modEventSockets::DeregisterLookup(handle);
    }
    m_pendingLookups.clear();
    m_currentLookup = -1;
}

void CEventSocket::DestroySocket() {
    if (m_socketHandle == -1)
        return;
    const int fd = m_socketHandle;
    modEventSockets::StopWatching(fd);
    if (::close(fd) != 0 && errno != EINTR) {
        const int number = LastError();
        m_state = SocketState::Error;
        RaisePlatform(number, "DestroySocket");
    }
    modEventSockets::DeregisterSocket(fd);
    m_socketHandle = -1;
    ++m_generation;
}

// ---------------------------------------------------------------------------------------------
// The Error event

void CEventSocket::RaiseErrorEvent(int number, const std::string& source) {
    m_state = SocketState::Error;
    EmitError(number, ErrorText(number), source);
}

void CEventSocket::EmitError(int number, const std::string& description, const std::string& source) {
    std::string text = description;
    bool cancelDisplay = true;
    emit Error(number, &text, 0, source, std::string(), 0, &cancelDisplay);
    if (!cancelDisplay)
        modEventSockets::ShowErrorMessage(text, source);
}
