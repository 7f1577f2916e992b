#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Reads an FLS line by line. Only regular files are opened: a FIFO or a device picked by
// mistake would block the window or never end. A UTF-8 byte-order mark at the start (Windows
// editors write one) is skipped, and LF, CR LF and a CR alone each end a line.
class FlsLineReader {
public:
    enum class Result { Line, End, Error };

    explicit FlsLineReader(const std::string& path);
    ~FlsLineReader();
    FlsLineReader(const FlsLineReader&) = delete;
    FlsLineReader& operator=(const FlsLineReader&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // Why the file could not be opened or read ("no such file or folder", "it is a folder").
    const std::string& Problem() const { return m_problem; }

    // The next line without its end; the last line may have none.
    Result Next(std::string& line);
    // 1-based number of the line Next returned last.
    int LineNumber() const { return m_lineNumber; }
    // Line feeds in the whole file, read ahead without moving: room to reserve for the rows.
    std::size_t CountLineFeeds() const;

private:
    bool Fill();

    int m_fd = -1;
    std::vector<char> m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    bool m_started = false;
    bool m_afterCr = false;  // the last line ended with CR: a LF right after it belongs to it
    bool m_failed = false;
    int m_lineNumber = 0;
    std::string m_problem;
};
