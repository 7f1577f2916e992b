/*
 * Splits a file into lines, reading it in 64 KiB blocks through a raw descriptor. The constructor
 * opens and checks the path and keeps the descriptor only for a regular file; any other outcome
 * leaves a reason in m_problem. Next draws blocks through Fill and carries a partial line across
 * block boundaries. m_afterCr remembers a CR that ended the last line, so that a LF at the start
 * of the next call is taken as part of that line end. CountLineFeeds reads with pread at explicit
 * offsets, so the read position that Next depends on is not moved.
 */
#include "fls/FlsLineReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/SystemErrorText.h"

namespace {
// Bytes asked for by each read; also the size of CountLineFeeds' own scratch block.
constexpr std::size_t kBlock = 1 << 16;
// Only the first three bytes are compared; the literal's terminating NUL is never looked at.
constexpr char kBom[] = "\xEF\xBB\xBF";

// The first CR or LF in [begin, end), or end. Two memchr passes beat a loop over the bytes.
const char* LineEnd(const char* begin, const char* end) {
    // LF is searched first over the whole range, then CR only up to that LF, so the CR pass never
    // scans past the earliest LF. For example, "ab\r\ncd" gives LF at 3, the CR search over [0,3)
    // finds offset 2, and 2 is returned.
    const auto* lf =
        static_cast<const char*>(std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
    const char* stop = lf == nullptr ? end : lf;
    const auto* cr =
        static_cast<const char*>(std::memchr(begin, '\r', static_cast<std::size_t>(stop - begin)));
    return cr != nullptr ? cr : stop;
}
}  // namespace

FlsLineReader::FlsLineReader(const std::string& path) {
    // A NUL byte would cut the path short and open another file.
    if (path.find('\0') != std::string::npos) {
        m_problem = SystemErrorText(ENOENT);
        return;
    }
    // O_NONBLOCK lets opening a FIFO that has no writer return at once instead of waiting; the
    // fstat check below then refuses it. O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_problem = SystemErrorText(errno);
        return;
    }
    // fstat on the open descriptor checks the very file that will be read, not whatever the path
    // names a moment later.
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        m_problem = SystemErrorText(errno);
    } else if (S_ISDIR(st.st_mode)) {
        m_problem = SystemErrorText(EISDIR);
    } else if (!S_ISREG(st.st_mode)) {
        m_problem = "not a regular file";
    } else {
        // Only this branch keeps the descriptor; every refusal falls through to the close below.
        m_fd = fd;
        m_buffer.resize(kBlock);
        return;
    }
    ::close(fd);
}

FlsLineReader::~FlsLineReader() {
    if (m_fd >= 0)
        ::close(m_fd);
}

// Replaces the whole window with one read, retrying when a signal interrupts it. A false result
// means end of file or failure, and m_failed tells the two apart. m_started limits the
// byte-order-mark check to the first block of the file.
bool FlsLineReader::Fill() {
    m_pos = m_end = 0;
    for (;;) {
        const ssize_t n = ::read(m_fd, m_buffer.data(), m_buffer.size());
        if (n >= 0) {
            m_end = static_cast<std::size_t>(n);
            break;
        }
        if (errno != EINTR) {
            m_failed = true;
            m_problem = SystemErrorText(errno);
            return false;
        }
    }
    if (!m_started) {
        m_started = true;
        if (m_end >= 3 && std::memcmp(m_buffer.data(), kBom, 3) == 0)
            m_pos = 3;
    }
    return m_end > 0;
}

// Appends bytes up to the first CR or LF. When a block ends before any line end, the loop refills
// and keeps appending, so one line may span several blocks.
FlsLineReader::Result FlsLineReader::Next(std::string& line) {
    if (m_fd < 0 || m_failed)
        return Result::Error;
    line.clear();
    bool any = false;
    for (;;) {
        if (m_pos == m_end && !Fill())
            break;
        if (m_afterCr) {
            m_afterCr = false;
            // Fill returned true or bytes were left, so m_pos < m_end here. After the LF of a CR
            // LF is skipped, the loop refills if that LF was the block's last byte.
            if (m_buffer[m_pos] == '\n') {
                ++m_pos;
                continue;
            }
        }
        // Set even when the line turns out empty, so "\n" yields one empty line rather than End.
        any = true;
        const char* begin = m_buffer.data() + m_pos;
        const char* end = m_buffer.data() + m_end;
        const char* p = LineEnd(begin, end);
        line.append(begin, p);
        m_pos = static_cast<std::size_t>(p - m_buffer.data());
        // A line end was found: it is consumed here, and a CR is remembered so that the next call
        // can drop a following LF.
        if (p < end) {
            m_afterCr = *p == '\r';
            ++m_pos;
            ++m_lineNumber;
            return Result::Line;
        }
    }
    // A read failure in the middle of a line discards the partial text and reports Error.
    if (m_failed)
        return Result::Error;
    // No bytes since the last line end, so a file that ends with a line end gives no extra empty
    // line. For example, "a\r\n" yields "a" and then End.
    if (!any)
        return Result::End;
    // The last line had no line end of its own.
    ++m_lineNumber;
    return Result::Line;
}

// Counts LF bytes only, so a file that uses CR alone counts 0; the number is a hint for reserving
// rows. On a read error it stops and gives the count reached so far.
std::size_t FlsLineReader::CountLineFeeds() const {
    if (m_fd < 0)
        return 0;
    std::vector<char> block(kBlock);
    std::size_t count = 0;
    off_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(m_fd, block.data(), block.size(), offset);
        if (n <= 0)
            return count;
        const char* p = block.data();
        const char* end = p + n;
        while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) !=
               nullptr) {
            ++count;
            ++p;
        }
        offset += n;
    }
}
