/*
 * Runs a private nginx for tests, from a temporary folder that holds its config, certificate,
 * logs, pid file and web root. Start checks the folder and the binary, opens folders to worker
 * processes and makes a self-signed certificate. It then picks two free loopback ports, writes a
 * config with a plain and a TLS server on one root, spawns nginx in the foreground and polls until
 * both ports accept, retrying with new ports. Stop sends SIGTERM and escalates to SIGKILL; the
 * destructor calls it. m_error holds the reason a start failed.
 */
#include "support/NginxServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

// Passed to posix_spawn, so openssl and nginx inherit this process's environment.
extern char** environ;

namespace {

constexpr const char* kNginx = "/usr/sbin/nginx";

// Binding to port 0 lets the kernel choose a port, which getsockname reads back; 0 means failure.
// The port is free again once closed, so another bind can take it first.
int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// A single connect attempt to the loopback port; true as soon as anything accepts.
bool Answers(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// Starts a program with its standard output and error going to the file `output`.
pid_t Spawn(const std::vector<std::string>& arguments, const std::string& output) {
    // argv points into the callers' strings, which outlive the spawn call; posix_spawn needs the
    // trailing nullptr.
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // Opens output in append mode as the child's stdout, then duplicates it onto stderr, so both
    // streams land in the same file.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                       0644);
    ::posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    // posix_spawn takes argv[0] as the path, not searching PATH, so callers give full paths; the
    // result is -1 on failure.
    const int failed = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    return failed != 0 ? -1 : pid;
}

// The whole file as raw bytes, or an empty text when it cannot be opened.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Workers that run as "nobody" must walk into the folder and read what lies in it.
void OpenForWorkers(const std::filesystem::path& path) {
    using std::filesystem::perms;
    // Best effort: a failure to add permissions is ignored.
    std::error_code ignored;
    std::filesystem::permissions(
        path, perms::others_read | perms::others_exec | perms::group_read | perms::group_exec,
        std::filesystem::perm_options::add, ignored);
}

}  // namespace

NginxServer::NginxServer() = default;

// Stops the server, so no nginx outlives the object.
NginxServer::~NginxServer() {
    Stop();
}

// Ends in "/" so the other paths append file names directly.
std::string NginxServer::Folder() const {
    return m_dir.path().toStdString() + "/";
}

// With the probe log format each line is "connection reused-flag request"; the vector is empty
// when no log exists yet.
std::vector<std::string> NginxServer::AccessLog() const {
    std::ifstream in(Folder() + "access.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string NginxServer::Root() const {
    return Folder() + "www/";
}

std::string NginxServer::HostPath(const std::string& path) const {
    return "127.0.0.1:" + std::to_string(m_port) + path;
}

std::string NginxServer::TlsHostPath(const std::string& path) const {
    return "127.0.0.1:" + std::to_string(m_tlsPort) + path;
}

// Creates the parent folders, then climbs from the file's folder up to the root itself, opening
// each one. The bound is Root() without its "/": with root "/t/www/" (7 chars) the climb stops
// below 6, at "/t".
std::string NginxServer::WriteFile(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path path = Root() + relative;
    std::filesystem::create_directories(path.parent_path());
    for (auto folder = path.parent_path(); folder.string().size() >= Root().size() - 1;
         folder = folder.parent_path())
        OpenForWorkers(folder);
    // A temporary stream that truncates any old file; write errors are not reported.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    OpenForWorkers(path);
    return path.string();
}

// An unencrypted key (-nodes) lets nginx load it without a passphrase; openssl's output goes to
// openssl.log, which is quoted in m_error on failure.
bool NginxServer::MakeCertificate() {
    const pid_t pid =
        Spawn({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
               "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj", "/CN=dovrex-test", "-keyout",
               Folder() + "key.pem", "-out", Folder() + "cert.pem"},
              Folder() + "openssl.log");
    int status = 0;
    // Success only when the child was reaped, exited normally and returned 0.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        m_error = "openssl req could not make the test certificate: " + ReadText(Folder() + "openssl.log");
        return false;
    }
    return true;
}

// Uses the current m_port and m_tlsPort, so the ports must be chosen before the call; returns the
// stream state after writing.
bool NginxServer::WriteConfig() {
    const std::string folder = Folder();
    std::ostringstream conf;
    // Run as root, nginx drops its workers to nobody, which is why files and folders are opened to
    // others.
    if (::geteuid() == 0)
        conf << "user nobody nogroup;\n";
    // daemon off keeps the master as the spawned child, so waitpid and kill on m_pid reach it. The
    // pid file, logs and temp paths all stay in the folder. /ssi/ turns on server-side includes,
    // and /once/ closes each connection after one response.
    conf << "daemon off;\nmaster_process on;\nworker_processes 1;\n"
         << "pid " << folder << "nginx.pid;\n"
         << "error_log " << folder << "error.log warn;\n"
         << "events { worker_connections 256; }\n"
         << "http {\n"
         // Which connection carried each request, and whether its TLS session was resumed.
         << "  log_format probe '$connection $ssl_session_reused $request';\n"
         << "  access_log " << folder << "access.log probe;\n"
         << "  client_body_temp_path " << folder << "tmp/body;\n"
         << "  proxy_temp_path " << folder << "tmp/proxy;\n"
         << "  fastcgi_temp_path " << folder << "tmp/fastcgi;\n"
         << "  uwsgi_temp_path " << folder << "tmp/uwsgi;\n"
         << "  scgi_temp_path " << folder << "tmp/scgi;\n"
         << "  types {\n"
         << "    text/html html htm; text/plain txt; text/css css; text/xml xml;\n"
         << "    application/javascript js; application/zip zip; image/png png;\n"
         << "  }\n"
         << "  default_type application/octet-stream;\n"
         << "  keepalive_timeout 5;\n"
         << "  server {\n"
         << "    listen 127.0.0.1:" << m_port << ";\n"
         << "    root " << Root() << ";\n"
         << "    location /ssi/ { ssi on; }\n"
         << "    location /once/ { keepalive_timeout 0; }\n"
         << "  }\n"
         << "  server {\n"
         << "    listen 127.0.0.1:" << m_tlsPort << " ssl;\n"
         << "    ssl_certificate " << folder << "cert.pem;\n"
         << "    ssl_certificate_key " << folder
         << "key.pem;\n"
         // As servers are set up: a returning client may resume its TLS session.
         << "    ssl_session_cache shared:probe:1m;\n"
         << "    root " << Root() << ";\n"
         << "    location /ssi/ { ssi on; }\n"
         << "    location /once/ { keepalive_timeout 0; }\n"
         << "  }\n"
         << "}\n";
    std::ofstream out(folder + "nginx.conf", std::ios::binary | std::ios::trunc);
    out << conf.str();
    return static_cast<bool>(out);
}

// Polls every 20 ms for up to 10 s. It fails when nginx exits meanwhile, and succeeds once both
// ports accept.
bool NginxServer::WaitListening() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        // Reaped here, so m_pid is cleared and Stop will not signal a pid that is already gone.
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            m_error = "nginx ended at start: " + ReadText(Folder() + "error.log");
            return false;
        }
        if (Answers(m_port) && Answers(m_tlsPort))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_error = "nginx did not listen within 10 s: " + ReadText(Folder() + "error.log");
    // On a time-out the running nginx is stopped before Start tries new ports.
    Stop();
    return false;
}

// One certificate serves every attempt; each attempt picks new ports, rewrites the config and
// spawns nginx again.
bool NginxServer::Start() {
    if (!m_dir.isValid()) {
        m_error = "no temporary folder";
        return false;
    }
    if (::access(kNginx, X_OK) != 0) {
        m_error = std::string(kNginx) + " is missing (scripts/install-deps.sh installs nginx)";
        return false;
    }
    std::filesystem::create_directories(Folder() + "tmp");
    std::filesystem::create_directories(Root());
    OpenForWorkers(Folder());
    OpenForWorkers(Root());
    if (!MakeCertificate())
        return false;
    // A port taken between the probe for a free one and nginx's bind: try again with others.
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = FreeLoopbackPort();
        m_tlsPort = FreeLoopbackPort();
        // Each probe socket is closed before the next bind, so both probes can return the same
        // port.
        if (m_port == 0 || m_tlsPort == 0 || m_port == m_tlsPort || !WriteConfig())
            continue;
        m_pid =
            Spawn({kNginx, "-q", "-p", Folder(), "-e", Folder() + "error.log", "-c", Folder() + "nginx.conf"},
                  Folder() + "error.log");
        if (m_pid < 0) {
            m_error = "nginx could not be started";
            return false;
        }
        if (WaitListening())
            return true;
    }
    return false;
}

// Does nothing when no server runs, so a second call is harmless. Otherwise it waits up to 10 s
// after SIGTERM, polling every 10 ms, then kills and reaps.
void NginxServer::Stop() {
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (::waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_pid = -1;
}
