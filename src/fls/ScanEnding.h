#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/AtomicFile.h"
#include "base/FlsLock.h"
#include "base/FlsTable.h"
#include "base/Host.h"
#include "fls/ScanEndResult.h"

inline constexpr const char* kSaveCanceledMessage =
    "Saving the resulting FLS file and log was canceled on your request.";
inline constexpr const char* kQuickModeMessage = "No output file!";
inline constexpr const char* kScannedLogMessage = "You have scanned a log file!";
inline constexpr const char* kKeptFlsMessage = "Checked only: the FLS file is left as it was.";
inline constexpr const char* kNoChangesMessage =
    "There haven't been the changes. No need for output file to be overwritten!";

// The question asked when more than half of the rows are file errors (percent rounded down).
std::string ManyErrorsQuestion(int percent);
// The same for links.
std::string ManyLinkErrorsQuestion(int percent);

// Both names lead to the same file, compared as the file system resolves them (links included).
bool SameFile(const std::string& a, const std::string& b);

// What a scan's end shows; the engines' observers take these calls.
class ScanEndSink {
public:
    virtual ~ScanEndSink() = default;
    // One display message. Texts are exactly the scan's own; some end with CR LF.
    virtual void OnMessage(const std::string& /*text*/) {}
    // A failed end's messages: its cause (may be empty), then the error text ("Error!", "Wrong
    // type!"). The window shows them as display messages like any other.
    virtual void OnFailure(const std::string& cause, const std::string& message) {
        if (!cause.empty())
            OnMessage(cause);
        OnMessage(message);
    }
    // The status word: "Scanning...", "Done.", "Stopped.", "Canceled.", "Error!".
    virtual void OnStatus(const std::string& /*status*/) {}
    // true when the rows start, false when the scan is no longer running.
    virtual void OnRunning(bool /*running*/) {}
};

enum class ScannedItems { Files, Links };

enum class SaveChoice {
    QuickCheck,  // a size-only check never writes the FLS
    KeepFls,     // a check that reports without accepting: the log is written, never the FLS
    ScannedLog,  // the FLS is the log just written: writing the table over it would destroy it
    NoChanges,
    Rewrite,
};

struct SaveFacts {
    bool quick = false;
    std::string checkedFlsPath;  // the file checked on the Main panel
    std::string flsPath;         // the file scanned
    std::string logPath;         // the last-scan log, already written
    bool keepFls = false;        // report only: the fresh values are not accepted into the FLS
};

// What the save does. changed (asked only when it matters) tells whether any row differs from
// the previous values or from what was loaded.
SaveChoice DecideSave(const SaveFacts& facts, const std::function<bool()>& changed);

// Whether a scan may write over the scanned file, and so holds the list's lock from before it
// is read: the list rewritten (neither a quick check nor a check that keeps it), or the log
// written over it (a quick scan of the log).
bool ScanMayWriteScannedFile(bool quick, bool keepFls, bool logIsScannedFile);

// The engine's part of the end.
struct ScanFinish {
    int rows = 0;  // every row of the table, comment rows included
    int errorCount = 0;
    bool askBeforeSaving = true;  // the many-errors question may be asked
    SaveFacts save;
    const FlsTable* table = nullptr;
    std::function<bool()> changed;
    // A stop seen between the steps ends the scan without writing; empty: the end is not stopped.
    std::function<bool()> stopSeen;
    // Writes the log into the writer (made for save.logPath, opened by the call) without
    // committing it: the ending renames it together with the FLS. false with the cause in why when
    // it could not (or was stopped). Returns the number of rows it logged through logged.
    std::function<bool(AtomicFileWriter& log, std::string& why, int& logged)> writeLog;
    // A save that accepts the fresh values commits the list's journal through this (when set)
    // after both files are written and before either is renamed into place: a journal that
    // cannot be written leaves the list and the log as they were. false with the cause in why.
    std::function<bool(std::string& why)> commitJournal;
};

// The end of a local or a web scan, one for both: the outcome, the many-errors question, the log,
// the save decision and every end's messages, keeping the cause of a failure.
class ScanEnding {
public:
    ScanEnding(ScanEndSink& sink, Host& host, ScannedItems items);

    // A new scan: Stopped may be reported again.
    void Reset() { m_stopReported = false; }

    // After the rows: the question through the host (Canceled on No), then Commit. The two
    // steps below for a front end that asks the question itself, on its own thread.
    void Finish(ScanEndResult& result, const ScanFinish& finish);
    // The many-errors question, when more than half of the rows are errors and it may be asked: never
    // for a check that keeps the list.
    std::optional<std::string> SaveQuestion(const ScanFinish& finish) const;
    // No to that question: the scan ends Canceled, writing nothing.
    void Declined(ScanEndResult& result);
    // Yes, or no question: the log, then the FLS saved as decided.
    void Commit(ScanEndResult& result, const ScanFinish& finish);

    // Takes the lock of the list the scan will rewrite, before it is read; false after an error
    // end when another process holds it (also said in the host's box) or it cannot be locked.
    bool LockList(ScanEndResult& result, const std::string& flsPath, FlsLock& lock);

    // An error end; cause, when given, is shown on the line before the message.
    void Fail(ScanEndResult& result, ScanError error, const std::string& cause = {});
    void Stopped(ScanEndResult& result);
    // "Stopped." shown once, however often a stop is reported.
    void ReportStopped();

private:
    // The save's message for a choice that leaves the FLS as it is.
    void SayKept(SaveChoice choice);

    ScanEndSink& m_sink;
    Host& m_host;
    ScannedItems m_items;
    bool m_stopReported = false;
};
