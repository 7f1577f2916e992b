#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// What the scripted server does with a request for one path.
struct HttpReply {
    enum class Mode {
        Answer,       // send head (and body, unless the request is HEAD), then close
        NeverAnswer,  // read the request, send nothing, keep the connection open
        CloseAtOnce,  // read the request and close without sending a byte
        EndlessBody,  // send head, then body bytes until the client goes away
        // send head without its empty line, then header lines until the client goes away
        EndlessHeaders,
    };
    Mode mode = Mode::Answer;
    std::string head;  // status line and header lines, each ended by CR LF, and the empty line
    std::string body;
    // When >= 0, the body is this many generated text bytes instead of `body` (large bodies
    // without holding them in memory).
    std::int64_t generatedBodyBytes = -1;
    // When >= 0, this many bytes of generated header lines go before the head's empty line.
    std::int64_t generatedHeaderBytes = -1;
    // When >= 0, the answer (head and body as one stream) stops after this many bytes and the
    // connection is reset, not closed: a peer that crashed or a middlebox that gave up.
    std::int64_t resetAfter = -1;
    std::chrono::milliseconds delay{0};      // wait before the first byte of the answer
    std::chrono::milliseconds bodyDelay{0};  // wait between the head and the body
    std::chrono::milliseconds pieceGap{-1};  // >= 0: send the answer one byte at a time
    // When named, the answer (or only the body) waits at this gate until the test opens it, so
    // that answers come in the order and at the moment the test chooses, whatever the machine's
    // load. A gate never opened holds its answer until the server stops.
    std::string gate;
    std::string bodyGate;

    // "HTTP/1.1 <status> <reason>", the given header lines, "Connection: close" and the body;
    // no Content-Length unless a header line gives one.
    static HttpReply Make(int status, const std::vector<std::string>& headerLines, std::string body = {});
    // A 200 answer with a Content-Length matching the body and the given Content-Type.
    static HttpReply Ok(const std::string& contentType, std::string body);
    static HttpReply Redirect(int status, const std::string& location);
};

// A small HTTP/1.x server on 127.0.0.1 (or ::1) on a free port, running on its own threads, answering
// each request as the test scripted it for its request target, one request per connection.
// It keeps the raw bytes of every request it received, in arrival order.
class ScriptedHttpServer {
public:
    enum class Loopback { IPv4, IPv6 };
    explicit ScriptedHttpServer(Loopback loopback = Loopback::IPv4);
    ~ScriptedHttpServer();
    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

    int Port() const { return m_port; }
    // "127.0.0.1:<port>" (or "[::1]:<port>") followed by the path, and the same with "http://" in
    // front.
    std::string HostPath(const std::string& path) const;
    std::string Url(const std::string& path) const { return "http://" + HostPath(path); }

    // Unscripted targets get a 404 with an empty body. "HEAD /a" or "GET /a" scripts one method
    // alone and wins over "/a".
    void Script(const std::string& target, HttpReply reply);
    // Lets the answers waiting at this gate go on, and every later one that names it.
    void OpenGate(const std::string& gate);

    // Raw request bytes (request line and headers up to the empty line) in arrival order.
    std::vector<std::string> Requests() const;
    // Every byte each connection has sent so far, whole request or not, in accept order: what a
    // client that speaks no HTTP (a TLS handshake) has sent.
    std::vector<std::string> Received() const;
    // The request lines ("HEAD /a HTTP/1.1") in arrival order.
    std::vector<std::string> RequestLines() const;
    // Connections accepted so far (also those that never sent a whole request).
    int Connections() const { return m_connections.load(); }
    // Connections whose answer ended because the client went away or the server stopped.
    int ClientsGone() const { return m_clientsGone.load(); }

private:
    void AcceptLoop();
    void Serve(int fd, std::size_t connection);
    // Waits one poll slice for bytes and appends them to `into` (when given); false when the
    // client went away.
    bool ReceiveSome(int fd, std::string* into);
    bool ReadRequest(int fd, std::size_t connection, std::string& request);
    bool SendAll(int fd, const char* data, std::size_t size, std::chrono::milliseconds pieceGap);
    bool SendBody(int fd, const HttpReply& reply);
    bool SendHead(int fd, const HttpReply& reply);
    // Sends the first reply.resetAfter bytes of the answer, then resets the connection.
    void SendAndReset(int fd, const HttpReply& reply, bool head);
    bool WaitStopped(std::chrono::milliseconds duration);
    // Waits until the gate is open (at once for no gate); true when the server stopped first.
    bool WaitAtGate(const std::string& gate);
    void HoldUntilClientLeaves(int fd);
    HttpReply ReplyFor(const std::string& method, const std::string& target) const;

    bool m_ipv6 = false;
    int m_listenFd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_clientsGone{0};
    std::atomic<int> m_connections{0};
    mutable std::mutex m_mutex;
    std::map<std::string, HttpReply> m_script;
    std::set<std::string> m_openGates;
    std::condition_variable m_gateOpened;
    std::vector<std::string> m_requests;
    std::vector<std::string> m_received;
    std::vector<std::thread> m_workers;
    std::thread m_acceptThread;
};

// Keeps test traffic on 127.0.0.1: removes every proxy variable and bypasses any proxy for the
// loopback names.
void ClearProxyEnvironment();
