/*
 * Runs a loopback HTTP server for tests. The constructor binds a free port and starts an accept
 * thread, which starts one worker thread per connection. Each worker reads one request head, looks
 * up the scripted reply by method and target, and waits at its gates and delays. It then sends,
 * withholds or cuts short the answer as the reply's mode asks. m_mutex guards the script, gates,
 * request logs and worker list, while m_stop is an atomic read without it, so every wait runs in
 * kPollSliceMs slices to notice a stop.
 */
#include "support/ScriptedHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

// Every poll and wait lasts at most this long, which bounds how late a thread notices m_stop.
constexpr int kPollSliceMs = 20;
constexpr std::size_t kChunk = 64 * 1024;

// Header lines of exactly kChunk bytes.
const std::string& FillerHeaderChunk() {
    // Built once on first use. Each filler line is 48 bytes, so 1365 lines fill 65520 bytes, and
    // the 16 left over become one "X-P: " line with 9 'p' and CR LF.
    static const std::string chunk = [] {
        std::string text;
        const std::string line = "X-Filler: 0123456789abcdefghijklmnopqrstuvwxyz\r\n";
        while (text.size() + line.size() <= kChunk)
            text += line;
        const std::size_t pad = kChunk - text.size();
        if (pad >= std::string("X-P: \r\n").size())
            text += "X-P: " + std::string(pad - 7, 'p') + "\r\n";
        return text;
    }();
    return chunk;
}

const std::string& FillerChunk() {
    static const std::string chunk = [] {
        std::string text;
        text.reserve(kChunk);
        const std::string line = "The quick brown fox jumps over the lazy dog 0123456789.\n";
        while (text.size() + line.size() <= kChunk)
            text += line;
        // Each 56-byte line fits 1170 times into 65520 bytes, so 16 dots complete the chunk.
        text.append(kChunk - text.size(), '.');
        return text;
    }();
    return chunk;
}

// Any status not listed gets the placeholder reason "Status".
std::string ReasonFor(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

}  // namespace

// Every head ends with "Connection: close" and the blank line, matching the one request per
// connection that Serve handles.
HttpReply HttpReply::Make(int status, const std::vector<std::string>& headerLines, std::string body) {
    HttpReply reply;
    reply.head = "HTTP/1.1 " + std::to_string(status) + " " + ReasonFor(status) + "\r\n";
    for (const auto& line : headerLines)
        reply.head += line + "\r\n";
    reply.head += "Connection: close\r\n\r\n";
    reply.body = std::move(body);
    return reply;
}

HttpReply HttpReply::Ok(const std::string& contentType, std::string body) {
    // The length is taken before the body is moved into Make.
    const std::string length = "Content-Length: " + std::to_string(body.size());
    return Make(200, {"Content-Type: " + contentType, length}, std::move(body));
}

HttpReply HttpReply::Redirect(int status, const std::string& location) {
    return Make(status, {"Location: " + location, "Content-Length: 0"});
}

// If bind or listen fails, m_listenFd is -1, m_port stays 0 and no accept thread starts; the
// destructor copes with both.
ScriptedHttpServer::ScriptedHttpServer(Loopback loopback) : m_ipv6(loopback == Loopback::IPv6) {
    m_listenFd = ::socket(m_ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // The zeroed storage leaves the port at 0, so the kernel picks a free one, read back by
    // getsockname below.
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (m_ipv6) {
        auto* address = reinterpret_cast<sockaddr_in6*>(&storage);
        address->sin6_family = AF_INET6;
        address->sin6_addr = in6addr_loopback;
        length = sizeof *address;
    } else {
        auto* address = reinterpret_cast<sockaddr_in*>(&storage);
        address->sin_family = AF_INET;
        address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof *address;
    }
    auto* raw = reinterpret_cast<sockaddr*>(&storage);
    if (::bind(m_listenFd, raw, length) != 0 || ::listen(m_listenFd, 128) != 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        return;
    }
    ::getsockname(m_listenFd, raw, &length);
    m_port = ntohs(m_ipv6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                          : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

// The accept thread is joined before the worker list is taken, so no worker can be added after the
// swap. Workers are joined outside the lock because Serve itself locks m_mutex.
ScriptedHttpServer::~ScriptedHttpServer() {
    m_stop = true;
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(m_mutex);
        workers.swap(m_workers);
    }
    for (auto& worker : workers)
        worker.join();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
}

std::string ScriptedHttpServer::HostPath(const std::string& path) const {
    // An IPv6 literal needs brackets before the port, as in "[::1]:8080/a".
    return (m_ipv6 ? "[::1]:" : "127.0.0.1:") + std::to_string(m_port) + path;
}

void ScriptedHttpServer::Script(const std::string& target, HttpReply reply) {
    std::lock_guard lock(m_mutex);
    // A later Script for the same target replaces the reply. Connections already being served keep
    // the copy ReplyFor returned.
    m_script[target] = std::move(reply);
}

void ScriptedHttpServer::OpenGate(const std::string& gate) {
    {
        std::lock_guard lock(m_mutex);
        // The gate stays open, so replies naming it later pass at once. Waiters re-check
        // m_openGates after waking.
        m_openGates.insert(gate);
    }
    m_gateOpened.notify_all();
}

std::vector<std::string> ScriptedHttpServer::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<std::string> ScriptedHttpServer::Received() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

// Cut at the first CR LF; a request with none is kept whole.
std::vector<std::string> ScriptedHttpServer::RequestLines() const {
    std::vector<std::string> lines;
    for (const auto& request : Requests())
        lines.push_back(request.substr(0, request.find("\r\n")));
    return lines;
}

// Lookup order: "GET /a", then "/a", then a 404 with Content-Length 0. The reply is returned by
// value, so the worker uses it without holding the lock.
HttpReply ScriptedHttpServer::ReplyFor(const std::string& method, const std::string& target) const {
    std::lock_guard lock(m_mutex);
    auto it = m_script.find(method + " " + target);
    if (it == m_script.end())
        it = m_script.find(target);
    if (it != m_script.end())
        return it->second;
    return HttpReply::Make(404, {"Content-Length: 0"});
}

// Accepted sockets are non-blocking because every worker read and write waits on poll first. The
// slot in m_received is reserved under the lock before the worker starts, so its index follows
// accept order.
void ScriptedHttpServer::AcceptLoop() {
    while (!m_stop) {
        pollfd waiting{m_listenFd, POLLIN, 0};
        if (::poll(&waiting, 1, kPollSliceMs) <= 0)
            continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            continue;
        ++m_connections;
        std::lock_guard lock(m_mutex);
        const std::size_t connection = m_received.size();
        m_received.emplace_back();
        m_workers.emplace_back([this, fd, connection] {
            Serve(fd, connection);
            ::close(fd);
        });
    }
}

bool ScriptedHttpServer::WaitStopped(std::chrono::milliseconds duration) {
    // Slices short enough to notice a stop, the last one ending exactly at the wanted time.
    const auto end = std::chrono::steady_clock::now() + duration;
    for (auto now = std::chrono::steady_clock::now(); !m_stop && now < end;
         now = std::chrono::steady_clock::now())
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            end - now, std::chrono::milliseconds(kPollSliceMs)));
    return m_stop;
}

bool ScriptedHttpServer::WaitAtGate(const std::string& gate) {
    // With no gate nothing waits; the result only reports whether the server already stopped.
    if (gate.empty())
        return m_stop;
    std::unique_lock lock(m_mutex);
    // In slices: the stop flag is set without the lock.
    while (!m_stop && m_openGates.count(gate) == 0)
        m_gateOpened.wait_for(lock, std::chrono::milliseconds(kPollSliceMs));
    return m_stop;
}

// A poll timeout, EAGAIN or EINTR means the client is still there. Only an orderly close (0) or
// another error ends it.
bool ScriptedHttpServer::ReceiveSome(int fd, std::string* into) {
    pollfd waiting{fd, POLLIN, 0};
    if (::poll(&waiting, 1, kPollSliceMs) <= 0)
        return true;
    char buffer[4096];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
        return false;
    if (got > 0 && into != nullptr)
        into->append(buffer, static_cast<std::size_t>(got));
    return true;
}

// m_received gets the whole buffer after each growth, so Received() shows bytes from clients that
// never finish a head. The resize drops any bytes read past the blank line, such as a request
// body.
bool ScriptedHttpServer::ReadRequest(int fd, std::size_t connection, std::string& request) {
    while (!m_stop) {
        const std::size_t had = request.size();
        if (!ReceiveSome(fd, &request))
            return false;
        if (request.size() != had) {
            std::lock_guard lock(m_mutex);
            m_received[connection] = request;
        }
        const auto end = request.find("\r\n\r\n");
        if (end != std::string::npos) {
            request.resize(end + 4);
            return true;
        }
    }
    return false;
}

bool ScriptedHttpServer::SendAll(int fd, const char* data, std::size_t size,
                                 std::chrono::milliseconds pieceGap) {
    // A pieceGap of 0 or more sends one byte per send call. The default -1 sends as much as the
    // socket takes.
    const std::size_t step = pieceGap.count() >= 0 ? 1 : size;
    std::size_t sent = 0;
    while (sent < size) {
        if (m_stop)
            return false;
        // The gap is waited before every byte but the first, and a stop during it ends the send.
        if (pieceGap.count() > 0 && sent > 0 && WaitStopped(pieceGap))
            return false;
        pollfd waiting{fd, POLLOUT, 0};
        if (::poll(&waiting, 1, kPollSliceMs) <= 0)
            continue;
        const ssize_t put = ::send(fd, data + sent, std::min(step, size - sent), MSG_NOSIGNAL);
        if (put < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (put < 0)
            return false;
        sent += static_cast<std::size_t>(put);
    }
    return true;
}

// EndlessBody loops until SendAll fails. Otherwise generatedBodyBytes goes out in kChunk pieces:
// 150000 bytes are sent as 65536, 65536 and 18928.
bool ScriptedHttpServer::SendBody(int fd, const HttpReply& reply) {
    if (reply.mode != HttpReply::Mode::EndlessBody && reply.generatedBodyBytes < 0)
        return SendAll(fd, reply.body.data(), reply.body.size(), reply.pieceGap);
    const std::string& chunk = FillerChunk();
    std::int64_t left = reply.generatedBodyBytes;
    while (reply.mode == HttpReply::Mode::EndlessBody || left > 0) {
        const std::size_t size = reply.mode == HttpReply::Mode::EndlessBody
                                     ? chunk.size()
                                     : static_cast<std::size_t>(std::min<std::int64_t>(
                                           left, static_cast<std::int64_t>(chunk.size())));
        if (!SendAll(fd, chunk.data(), size, reply.pieceGap))
            return false;
        left -= static_cast<std::int64_t>(size);
    }
    return true;
}

bool ScriptedHttpServer::SendHead(int fd, const HttpReply& reply) {
    const bool generated = reply.mode == HttpReply::Mode::EndlessHeaders || reply.generatedHeaderBytes >= 0;
    if (!generated)
        return SendAll(fd, reply.head.data(), reply.head.size(), reply.pieceGap);
    // The head's own lines, then the generated ones, then (unless endless) the empty line.
    const std::string lines =
        reply.head.size() >= 4 && reply.head.compare(reply.head.size() - 4, 4, "\r\n\r\n") == 0
            ? reply.head.substr(0, reply.head.size() - 2)
            : reply.head;
    // A head ending in the blank line has lost its last CR LF above, so the generated lines come
    // before the final CR LF sent at the end.
    if (!SendAll(fd, lines.data(), lines.size(), reply.pieceGap))
        return false;
    const std::string& chunk = FillerHeaderChunk();
    std::int64_t left = reply.generatedHeaderBytes;
    while (reply.mode == HttpReply::Mode::EndlessHeaders || left > 0) {
        // Whole lines only: the last piece is cut at a line end.
        std::size_t size = chunk.size();
        // A last piece smaller than a chunk is cut at the last line end within left bytes, or
        // after the first line when none fits. For left 100 this sends two 48-byte lines, leaving
        // 4, then one more whole line: 144 bytes in all.
        if (reply.mode != HttpReply::Mode::EndlessHeaders && left < static_cast<std::int64_t>(size)) {
            const auto lineEnd = chunk.rfind("\r\n", static_cast<std::size_t>(left));
            size = lineEnd == std::string::npos ? chunk.find("\r\n") + 2 : lineEnd + 2;
        }
        if (!SendAll(fd, chunk.data(), size, reply.pieceGap))
            return false;
        left -= static_cast<std::int64_t>(size);
    }
    // The blank line that ends the head; endless mode never reaches it.
    return SendAll(fd, "\r\n", 2, reply.pieceGap);
}

// For HEAD only the head counts toward resetAfter. If resetAfter covers the whole answer, it ends
// with a normal FIN instead of a reset.
void ScriptedHttpServer::SendAndReset(int fd, const HttpReply& reply, bool head) {
    const std::string answer = head ? reply.head : reply.head + reply.body;
    const auto size = std::min(answer.size(), static_cast<std::size_t>(reply.resetAfter));
    if (!SendAll(fd, answer.data(), size, reply.pieceGap)) {
        ++m_clientsGone;
        return;
    }
    if (size == answer.size()) {
        ::shutdown(fd, SHUT_WR);
        return;
    }
    // Time for the client to read what came; then the close sends a reset, not a FIN.
    WaitStopped(std::chrono::milliseconds(100));
    // The reset itself happens at the ::close in the worker lambda after Serve returns.
    const linger abort{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

// Reads and discards until the client closes, an error occurs or the server stops.
void ScriptedHttpServer::HoldUntilClientLeaves(int fd) {
    while (!m_stop && ReceiveSome(fd, nullptr)) {
    }
    ++m_clientsGone;
}

// The target is the text between the first two spaces. With no space at all, the method is the
// whole head and the target is empty.
void ScriptedHttpServer::Serve(int fd, std::size_t connection) {
    std::string request;
    if (!ReadRequest(fd, connection, request))
        return;
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
    }
    const auto firstBlank = request.find(' ');
    const auto secondBlank = request.find(' ', firstBlank + 1);
    const std::string method = request.substr(0, firstBlank);
    const std::string target = firstBlank == std::string::npos
                                   ? std::string()
                                   : request.substr(firstBlank + 1, secondBlank - firstBlank - 1);
    const HttpReply reply = ReplyFor(method, target);
    // The gate is waited before the delay. Returning here closes the connection without an answer.
    if (WaitAtGate(reply.gate) || WaitStopped(reply.delay))
        return;
    switch (reply.mode) {
        case HttpReply::Mode::NeverAnswer:
            HoldUntilClientLeaves(fd);
            return;
        case HttpReply::Mode::CloseAtOnce:
            return;
        case HttpReply::Mode::Answer:
        case HttpReply::Mode::EndlessBody:
        case HttpReply::Mode::EndlessHeaders:
            break;
    }
    // A reset reply ignores bodyGate, bodyDelay and the generated or endless content.
    if (reply.resetAfter >= 0)
        return SendAndReset(fd, reply, method == "HEAD");
    // Any failure to send counts the client as gone. HEAD gets neither a body nor a body wait.
    if (!SendHead(fd, reply) ||
        (method != "HEAD" &&
         (WaitAtGate(reply.bodyGate) || WaitStopped(reply.bodyDelay) || !SendBody(fd, reply)))) {
        ++m_clientsGone;
        return;
    }
    ::shutdown(fd, SHUT_WR);
}

// Changes the process environment for good; nothing restores the former values.
void ClearProxyEnvironment() {
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "ftp_proxy", "FTP_PROXY"})
        ::unsetenv(name);
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
}
