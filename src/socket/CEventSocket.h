#pragma once

#include <netinet/in.h>

#include <QObject>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "socket/ByteQueue.h"
#include "socket/SocketError.h"
#include "socket/SocketValue.h"

enum class SocketState : int {
    Closed = 0,
    Open = 1,  // UDP bound, or TCP bound by Bind
    Listening = 2,
    ConnectionPending = 3,  // never entered
    ResolvingHost = 4,
    HostResolved = 5,  // passes at once to Connecting
    Connecting = 6,
    Connected = 7,
    Closing = 8,  // the peer has closed, or our own close is under way
    Error = 9,    // only CloseSocket leads out of it
};

enum class SocketProtocol : int { TcpProtocol = 0, UdpProtocol = 1 };

// An event-driven IPv4 TCP or UDP socket. Nothing blocks: Connect, the host look-up, sending and
// receiving are started by a call and finished by notifications that arrive later through the event
// loop, where they become the signals below. modEventSockets routes each notification here.
//
// Failures come through one of two channels, fixed per operation: a raised SocketError to the caller
// of a method or property, or the Error signal for what is found while handling a notification, in
// a flush or while creating the socket.
//
// Handlers may call back into the socket, closing it from a CloseSocketEvent or Error handler
// included, and may delete it: after every event it raises, the socket notices that it is gone and
// touches nothing more. A SocketError that escapes the handler of an event raised by a notification
// goes to the Error event, after a ConnectionRequest with its request closed; one raised inside a
// method (SendData's first flush, Accept) goes to that method's caller. Qt's signal delivery is not
// exception-safe, so handlers had better not let one escape at all.
//
// Texts and bytes are std::string, one byte per character.
class CEventSocket : public QObject {
    Q_OBJECT

public:
    static constexpr int kDefaultBacklog = 5;
    // Most bytes Accept takes from a connection that the caller filled before it was accepted; read
    // notifications deliver the rest.
    static constexpr int kHeldReadLimit = 1 << 20;

    explicit CEventSocket(QObject* parent = nullptr);
    ~CEventSocket() override;

    CEventSocket(const CEventSocket&) = delete;
    CEventSocket& operator=(const CEventSocket&) = delete;

    // Properties. Writes raise 40020 in the wrong state and 40014 for a port outside 0..65535.
    int RemotePort() const { return m_remotePort; }
    void SetRemotePort(int port);
    const std::string& RemoteHost() const { return m_remoteHost; }
    void SetRemoteHost(const std::string& host);
    const std::string& RemoteHostIP() const { return m_remoteHostIP; }
    // The bound port once there is one, else the configured port.
    int LocalPort() const { return m_boundLocalPort != 0 ? m_boundLocalPort : m_localPort; }
    void SetLocalPort(int port);
    SocketState State() const { return m_state; }
    std::string LocalHostName() const;
    // The connection's own address when connected, else the first address of this machine's name.
    std::string LocalIP() const;
    // TCP: bytes buffered for GetData. UDP: bytes of the datagram waiting in the platform.
    int BytesReceived() const;
    int SocketHandle() const { return m_socketHandle; }
    const std::string& Tag() const { return m_tag; }
    void SetTag(const std::string& tag) { m_tag = tag; }
    SocketProtocol Protocol() const { return m_protocol; }
    void SetProtocol(SocketProtocol protocol);

    // Methods. An omitted argument is an empty optional; a wrong one raises 40014 or 40018.
    void Connect(std::optional<SocketValue> remoteHost = std::nullopt,
                 std::optional<SocketValue> remotePort = std::nullopt);
    void SendData(const SocketValue& data);
    // Take (GetData) or copy (PeekData) received bytes into `data`. An empty `data` with no `varType`
    // receives a byte array; a `data` holding a value keeps its type and writes it to `varType`.
    // A non-numeric `maxLen` is replaced by the number of bytes available. Answers the bytes delivered.
    int GetData(SocketValue& data, int* varType = nullptr, SocketValue* maxLen = nullptr);
    int PeekData(SocketValue& data, int* varType = nullptr, SocketValue* maxLen = nullptr);
    void CloseSocket();
    void Bind(std::optional<SocketValue> localPort = std::nullopt,
              std::optional<std::string> localIP = std::nullopt);
    // The backlog is the platform's queue of connections not yet accepted; callers that expect
    // bursts of callers give more than the default.
    void Listen(int backlog = kDefaultBacklog);
    void Accept(int requestID);

    // Entry point of the notifications routed by modEventSockets (0x8000 look-up finished, 0x8001
    // socket notification). Never throws: failures go to the Error signal.
    void WndProc(unsigned uMsg, int wParam, unsigned lParam) noexcept;

    // For inspection.
    bool IsAcceptPlaceholder() const { return m_isAcceptPlaceholder; }
    std::vector<int> PendingLookups() const { return m_pendingLookups; }
    int SendChunkSize() const { return m_sendChunkSize; }
    int RecvChunkSize() const { return m_recvChunkSize; }

signals:
    // The events, numbered 1 to 7 in this order. The two that share a name with a method carry the
    // suffix "Event".
    void CloseSocketEvent();
    void ConnectEvent();
    void ConnectionRequest(int requestID);
    void DataArrival(int bytesTotal);
    // CancelDisplay arrives true; a handler that sets it false has Description shown afterwards
    // (modEventSockets::SetErrorDisplay). Number is wider than 16 bits so the 400xx numbers fit.
    void Error(int Number, std::string* Description, int sCode, const std::string& Source,
               const std::string& HelpFile, int HelpContext, bool* CancelDisplay);
    void SendComplete();
    void SendProgress(int bytesSent, int bytesRemaining);

private:
    struct Endpoint {
        int port = 0;
        std::string ip;
    };

    // A TCP socket to an IPv6 literal is made for that family; every other socket is IPv4.
    bool SocketExists(bool ipv6 = false);
    void ProcessOptions();
    bool BindInternal(std::optional<SocketValue> localPort, std::optional<std::string> localIP);
    std::optional<std::uint32_t> ResolveIfHostname(const std::string& host);
    void HostLookupDone(int handle, int error);
    void ConnectToIP(std::uint32_t address, int error);
    void ConnectToIPv6(const in6_addr& address);
    // The connect itself, to an address of either family.
    void ConnectToAddress(const void* remote, unsigned length);
    void PostSocket(unsigned kind, int error);
    void OnRead();
    void OnClose();
    void OnAccept();
    void HoldIncomingConnection(int handle);
    static void CloseUnacceptedRequest(int handle);
    void ReadLocalAddress();
    void ReadPeerAddress();
    int RecvDataToBuffer(int limit = -1);
    int GetBufferLenTCP();
    void DrainHeldConnection();
    int ReadData(SocketValue& data, int* varType, SocketValue* maxLen, bool peek);
    int RecvData(SocketValue& data, bool peek, int* varType, std::optional<long long> maxLen,
                 const char* source);
    int RecvDataUDP(SocketValue& data, bool peek, int type, std::optional<long long> maxLen, int available);
    void DropDatagram();
    void SendBufferedData();
    void SendBufferedDataUDP();
    void CancelHostLookups();
    void DestroySocket();
    void RaiseErrorEvent(int number, const std::string& source);
    void EmitError(int number, const std::string& description, const std::string& source);

    int m_socketHandle = -1;
    SocketState m_state = SocketState::Closed;
    std::string m_tag;
    std::string m_remoteHost;
    int m_remotePort = 0;
    std::string m_remoteHostIP;
    int m_localPort = 0;
    int m_boundLocalPort = 0;
    std::string m_localIP;
    SocketProtocol m_protocol = SocketProtocol::TcpProtocol;
    int m_sendChunkSize = 0;
    int m_recvChunkSize = 0;
    ByteQueue m_sendBuffer;
    ByteQueue m_recvBuffer;
    bool m_isAcceptPlaceholder = false;
    std::vector<int> m_pendingLookups;
    // The look-up whose answer Connect waits for; any other answer is a late one and is ignored.
    int m_currentLookup = -1;
    // Counts sockets made and closed, so a loop that raised an event can tell that its handler
    // closed the socket (and perhaps opened another) meanwhile.
    std::uint64_t m_generation = 0;
    bool m_flushing = false;
    // Datagrams taken by receives, to tell whether a DataArrival handler read the announced one.
    std::uint64_t m_datagramsTaken = 0;
};
