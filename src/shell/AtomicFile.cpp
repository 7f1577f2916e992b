#include "shell/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

AtomicFileWriter::AtomicFileWriter(std::string target) : m_target(std::move(target)) {}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

bool AtomicFileWriter::Open() {
    Discard();
    m_failed = false;
    std::string pattern = m_target + ".tmpXXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return false;
    // mkstemp creates 0600; a new FLS should get the usual permissions of a user's file.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    m_file = fdopen(fd, "wb");
    if (m_file == nullptr) {
        close(fd);
        unlink(pattern.c_str());
        return false;
    }
    m_tempPath = pattern;
    return true;
}

bool AtomicFileWriter::Write(std::string_view bytes) {
    if (m_file == nullptr || m_failed) return false;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size()) m_failed = true;
    return !m_failed;
}

bool AtomicFileWriter::Commit() {
    if (m_file == nullptr) return false;
    bool ok = !m_failed && std::fflush(m_file) == 0 && fsync(fileno(m_file)) == 0;
    ok = (std::fclose(m_file) == 0) && ok;
    m_file = nullptr;
    if (ok) ok = std::rename(m_tempPath.c_str(), m_target.c_str()) == 0;
    if (!ok) unlink(m_tempPath.c_str());
    m_tempPath.clear();
    return ok;
}

void AtomicFileWriter::Discard() {
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_tempPath.empty()) {
        unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

bool WriteFileAtomically(const std::string& path, std::string_view content) {
    AtomicFileWriter writer(path);
    return writer.Open() && writer.Write(content) && writer.Commit();
}
