#pragma once

#include <sys/types.h>

#include <QTemporaryDir>
#include <string>
#include <vector>

// Debian's nginx started by the test as its own process: its configuration, pid file, logs and
// served folder live in a temporary folder; it listens on two free ports of 127.0.0.1, one plain
// and one over TLS with a self-signed certificate made at start (name "dovrex-test", so a client
// that checked certificates would refuse it). Run as root, its workers run as "nobody" and the
// served folder is made readable for them. Files below "ssi/" are served with server-side
// includes on: no Content-Length, as for a page made on the fly; those below "once/" close the
// connection after each answer. Stopped when the object goes.
class NginxServer {
public:
    NginxServer();
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    // Starts nginx and waits until both ports answer; false with Error() telling why.
    bool Start();
    void Stop();
    const std::string& Error() const { return m_error; }

    int Port() const { return m_port; }
    int TlsPort() const { return m_tlsPort; }
    // The served folder, with a trailing "/".
    std::string Root() const;
    // Writes a file below the served folder (parents made, readable by the workers).
    std::string WriteFile(const std::string& relative, const std::string& bytes) const;

    // "127.0.0.1:<port>" followed by the path, plain and TLS.
    std::string HostPath(const std::string& path) const;
    std::string TlsHostPath(const std::string& path) const;
    std::string Url(const std::string& path) const { return "http://" + HostPath(path); }
    std::string TlsUrl(const std::string& path) const { return "https://" + TlsHostPath(path); }

    // The requests served so far, one line each: the connection's serial number, "r" when its TLS
    // session was resumed ("." when not, "" for plain HTTP) and the request line.
    std::vector<std::string> AccessLog() const;

private:
    bool MakeCertificate();
    bool WriteConfig();
    bool WaitListening();
    std::string Folder() const;

    QTemporaryDir m_dir;
    pid_t m_pid = -1;
    int m_port = 0;
    int m_tlsPort = 0;
    std::string m_error;
};
