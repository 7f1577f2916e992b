#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/AppState.h"
#include "base/Host.h"
#include "base/RunContext.h"
#include "fls/ScanEnding.h"
#include "local/Digest.h"
#include "local/FileFault.h"
#include "local/LocalReading.h"
#include "local/OrderedDigests.h"
#include "local/ScanJournal.h"

struct LocalScanResult : ScanEndResult {
    int rows = 0;            // n, comment rows included
    std::string baseFolder;  // the folder a type 3 file's rows are below; empty for type 2
    int diffCount = 0;
    int errorCount = 0;
    int loggedRows = 0;
    int attributeChanges = 0;  // watched attributes that differ from the journal's, all rows together
};

struct ScanRowProgress {
    int rowsDone = 0;  // rows finished, the current one included
    int rows = 0;
    int percent = 0;  // rowsDone * 100 / rows, a half rounded to even
    int diffCount = 0;
    int errorCount = 0;
};

// What a local scan reports while it runs; every call has an empty default.
// Its messages, status word and running state (true when the rows start: Stop on, quick-mode box
// off) come through ScanEndSink.
class LocalScanObserver : public DigestObserver, public ScanEndSink {
public:
    // The scan starts: display emptied, labels back to their start texts, View buttons off.
    virtual void OnReset() {}
    // Row row (0-based) of rows begins, with the folder part (ending in "/") and the name of its path.
    virtual void OnRowStarted(int /*row*/, int /*rows*/, const std::string& /*folder*/,
                              const std::string& /*name*/) {}
    virtual void OnFileSize(const std::string& /*size*/) {}
    virtual void OnRowDone(const ScanRowProgress& /*progress*/) {}
    // The row's file is a file error ("ERROR" in the FLS and the log), for this cause.
    virtual void OnFileError(const std::string& /*path*/, const FileFault& /*fault*/) {}
    // The row's watched attributes that differ from those the list's journal kept; before OnRowDone.
    virtual void OnAttributeChanges(const std::string& /*path*/,
                                    const std::vector<AttributeChange>& /*changes*/) {}
    // The scan is over; View log and View output come on when the outcome is Done.
    virtual void OnFinished(const LocalScanResult& /*result*/) {}

    void OnDigestProgress(int /*percent*/) override {}
};

inline constexpr const char* kBaseFolderTitle = "Select drive or folder to compare to";

// Re-measures every file of the type 2 or 3 FLS at state.FlsPath (size and DVXN, or the size
// alone in quick mode), counts different files and file errors, writes the last-scan log in
// state.WorkFolder and rewrites the FLS, swapped, when anything changed (never in quick mode).
// The table holds the scanned rows afterwards. The context's pool measures the files ahead, and
// its stop token (the scan's own when it brings none) ends the scan.
//
// Run takes every step on the calling thread and asks the questions through the host. A front
// end that runs the steps on a worker takes them one by one and asks the questions itself
// between them: Load, the base folder when NeedsBaseFolder, Measure, SaveQuestion, Save, and
// End after the last step taken (a step that returns false has ended the scan). The host then
// only shows the message of a list held by another process.
class LocalScan {
public:
    LocalScan(AppState& state, Host& host, LocalScanObserver& observer, const RunContext& context = {});

    // Keeps state.running while it runs (None again at its end); refuses to start (Busy) while
    // another operation runs. BusyGuard's message and the Main panel's controls stay with the
    // caller.
    LocalScanResult Run(bool quick);
    // Report without accepting: the log is written, the FLS never (a check from a timer).
    void KeepFls(bool keep) { m_keepFls = keep; }
    // With KeepFls: the fresh attributes are accepted into the journal all the same, for a caller
    // that writes the FLS itself (an update).
    void AcceptJournal(bool accept) { m_acceptJournal = accept; }
    // Keep the values as loaded beside the fresh ones (the table's AtLoad columns): the search for
    // moved files after the scan needs the values of a row that was already missing.
    void KeepLoadedValues(bool keep) { m_keepLoaded = keep; }
    // Read and keep the list's journal (NAME.fls.journal): attributes and history. Off, the scan
    // goes as it always did.
    void UseJournal(const JournalChoices& choices) { m_journalChoices = choices; }
    // The Stop button, from any thread: the scan ends at its next test without writing anything.
    void Stop() { m_context.RequestStop(); }

    // Reads the list (and locks it when the scan may write it). The caller has cleared the stop
    // token (RunContext::ResetStop).
    bool Load(bool quick, LocalScanResult& result);
    // A type 3 list's rows are below a folder the user names.
    bool NeedsBaseFolder() const { return m_flsType == 3; }
    // Measures every row; an empty baseFolder for a type 3 list ends the scan in an error.
    bool Measure(const std::string& baseFolder, LocalScanResult& result);
    // The many-errors question the save waits for, if any.
    std::optional<std::string> SaveQuestion(LocalScanResult& result);
    // Writes the log and the list as decided, or nothing when the question was answered No.
    void Save(bool accepted, LocalScanResult& result);
    // Lets the list go and reports the end.
    void End(const LocalScanResult& result);

private:
    bool LoadRows(bool quick, LocalScanResult& result);
    bool MeasureRows(bool quick, int rows, int flsType, const std::string& baseFolder,
                     LocalScanResult& result);
    bool OpenJournal(bool quick, LocalScanResult& result);
    struct MeasuredRow {
        std::optional<FileAttributes> attributes;  // when a recording list or the journal needs them
        LocalReading reading;                      // its fault is set by the caller, which knows the row
        FileFault fault;                           // what the digest workers found
    };
    // A row's size and DVXN: a recording list's link or special file by the row itself, every
    // other file through the digest workers.
    MeasuredRow MeasureRow(OrderedDigests& measured, int row, bool nulInName, bool quick);
    // The journal's part of a measured row: its attributes compared and kept, its findings recorded.
    // Each measured row's attributes, read again: for a journal made at the end of the scan.
    void EveryRowsAttributes(const std::string& baseFolder, const ScanJournal::RowSink& sink) const;
    void JournalRow(int row, const std::string& path, const FileAttributes* attributes,
                    const FileFault& fault, LocalScanResult& result);
    ScanFinish MakeFinish(LocalScanResult& result);
    // The log's content into the writer, which the scan's ending commits.
    bool WriteLog(AtomicFileWriter& writer, int flsType, int rows, const LocalScanResult& result,
                  std::string& why);
    // Runs a step; an exception ends the scan in an error.
    template <typename Step>
    bool Guarded(LocalScanResult& result, Step step);

    AppState& m_state;
    Host& m_host;
    LocalScanObserver& m_observer;
    ScanEnding m_ending;
    StopToken m_ownStop;
    RunContext m_context;
    FlsLock m_lock;  // held from before the read to the end when the scan may write the list
    std::vector<int> m_logList;
    bool m_quick = false;
    int m_rows = 0;
    int m_flsType = 0;
    bool m_keepFls = false;
    bool m_acceptJournal = false;
    bool m_keepLoaded = false;
    bool m_changedSinceLoad = false;  // a row measured other than it was loaded
    bool m_recordLinks = false;       // the list keeps links as rows of their own
    JournalChoices m_journalChoices;
    ScanJournal m_journal;
};
