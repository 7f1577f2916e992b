#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Writes a file through a temporary file in the target's folder, flushed to disk and renamed
// over the target on Commit. Until then the target keeps its old bytes; a writer destroyed
// without Commit removes its temporary file. So no reader ever sees a half-written file.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool Open();
    bool Write(std::string_view bytes);
    // Flush, fsync, close and rename; false on any failure, the target then unchanged.
    bool Commit();
    void Discard();
    const std::string& Target() const { return m_target; }

private:
    std::string m_target;
    std::string m_tempPath;
    std::FILE* m_file = nullptr;
    bool m_failed = false;
};

// Removes the temporary file of every writer not yet committed: the program is about to end
// at once, and their targets keep their old bytes.
void DiscardPendingWrites();

// Whole-content convenience form; true on success.
bool WriteFileAtomically(const std::string& path, std::string_view content);
