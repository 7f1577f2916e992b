#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Writes a file so that no reader ever sees it half written. Where the file system allows it the
// new content goes into an unnamed file in the target's folder (O_TMPFILE), which is given a name
// and renamed over the target only on Commit: a process killed before that leaves nothing behind.
// Elsewhere a named temporary file beside the target takes its place; a writer destroyed without
// Commit removes it. Until Commit the target keeps its old bytes.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool Open();
    bool Write(std::string_view bytes);
    // Flush and fsync: all that may fail for want of room is done, and only the naming and the
    // rename are left. false on any failure, the temporary file then gone.
    bool Prepare();
    // Prepare (when not done yet), then close the file under a temporary name beside the target:
    // only the rename is left. false on any failure, the temporary file then gone.
    bool Name();
    // Name (when not done yet) and rename; false on any failure, the target then unchanged.
    bool Commit();
    void Discard();
    const std::string& Target() const { return m_target; }
    // Why the last step failed, in the user's words ("the disk is full"); empty while all is well.
    const std::string& Problem() const { return m_problem; }
    // The open file has no name yet (O_TMPFILE was used).
    bool Unnamed() const { return m_unnamed; }

    // Tests turn unnamed files off to exercise the named fallback of file systems without them.
    static void AllowUnnamedFiles(bool allowed);

private:
    bool OpenUnnamed(const std::string& path);
    bool OpenNamed(const std::string& path);
    bool NameUnnamed(const std::string& path);
    void DropTemp();
    void Fail(int error);

    std::string m_target;
    std::string m_tempPath;
    std::FILE* m_file = nullptr;
    bool m_failed = false;
    bool m_unnamed = false;
    bool m_prepared = false;
    std::string m_problem;
};

// Removes the temporary file of every writer not yet committed: the program is about to end
// at once, and their targets keep their old bytes.
void DiscardPendingWrites();

// A file-size limit (ulimit -f) would kill the program with SIGXFSZ in the middle of a write.
// Ignored, the write fails with EFBIG instead and is handled like a full disk. Programs call
// this once at start.
void IgnoreFileSizeSignal();

// Both files or neither, as far as the system allows: both are prepared (flushed, synced, named),
// and only then renamed over their targets, first before second. A failure before the renames
// leaves both targets as they were; the cause is in the failing writer's Problem().
// FirstOnly: the second rename failed after the first had been done.
enum class CommittedFiles { Both, Neither, FirstOnly };
CommittedFiles CommitBoth(AtomicFileWriter& first, AtomicFileWriter& second);

// Whole-content convenience form; true on success. why, when given, gets the cause of a failure.
bool WriteFileAtomically(const std::string& path, std::string_view content, std::string* why = nullptr);

// Whether a writer of target could open it now: the check the writer makes, made before any work
// so that a refused change has done nothing.
bool WriterCanOpen(const std::string& target);
