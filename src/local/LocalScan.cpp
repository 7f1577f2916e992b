#include "local/LocalScan.h"

#include <cstdint>
#include <exception>

#include "base/AtomicFile.h"
#include "base/PlainText.h"
#include "base/WorkFolder.h"
#include "fls/FlsFile.h"
#include "local/EngineSupport.h"
#include "local/LocalReading.h"
#include "local/OrderedDigests.h"
#include "local/PickFolder.h"
#include "local/ProgressText.h"
#include "local/RecordedEntry.h"
#include "local/RowPath.h"

namespace {
constexpr const char* kCrLf = "\r\n";
}  // namespace

LocalScan::LocalScan(AppState& state, Host& host, LocalScanObserver& observer, const RunContext& context)
    : m_state(state),
      m_host(host),
      m_observer(observer),
      m_ending(observer, host, ScannedItems::Files),
      m_context(context) {
    if (m_context.stop == nullptr)
        m_context.stop = &m_ownStop;
}

template <typename Step>
bool LocalScan::Guarded(LocalScanResult& result, Step step) {
    try {
        return step();
    } catch (const std::exception&) {
        m_ending.Fail(result, ScanError::Unexpected);
        return false;
    }
}

LocalScanResult LocalScan::Run(bool quick) {
    if (OtherOperationRuns(m_state, RunningOperation::LocalScan)) {
        LocalScanResult busy;
        busy.outcome = ScanOutcome::Busy;
        return busy;
    }
    RunningMark mark(m_state, RunningOperation::LocalScan);
    // Cleared before the load: a stop (or the window closing) from then on ends the scan before
    // it writes anything.
    m_context.ResetStop();
    LocalScanResult result;
    if (Load(quick, result)) {
        std::string baseFolder;
        if (NeedsBaseFolder())
            baseFolder = PickFolder(m_host, kBaseFolderTitle, std::string());
        if (Measure(baseFolder, result)) {
            const std::optional<std::string> question = SaveQuestion(result);
            // Yes saves a scan that mostly failed: No is what a stray Enter should pick.
            Save(!question || m_host.AskYesNo(*question, DefaultAnswer::No), result);
        }
    }
    End(result);
    return result;
}

bool LocalScan::Load(bool quick, LocalScanResult& result) {
    m_ending.Reset();
    m_quick = quick;
    m_rows = 0;
    m_flsType = 0;
    return Guarded(result, [&] { return LoadRows(quick, result); });
}

bool LocalScan::LoadRows(bool quick, LocalScanResult& result) {
    m_observer.OnReset();
    if (m_context.StopRequested()) {
        m_ending.Stopped(result);
        return false;
    }
    if (m_state.FlsPath.empty()) {
        m_ending.Fail(result, ScanError::NoFile);
        return false;
    }

    // A scan that may write the list holds it from before the read, so that no other writer's
    // change is read past and then written over.
    const bool writesList = (!m_keepFls && !quick) || SameFile(m_state.FlsPath, m_state.LastScanLogPath());
    if (writesList && !m_ending.LockList(result, m_state.FlsPath, m_lock))
        return false;

    FlsTable& table = m_state.table;
    // No copies of the loaded values unless asked for: the rows are compared with them as they are
    // measured, and a large file's table is a third lighter.
    const FlsResult read = ReadFls(table, m_state.FlsPath, 0, kTypedFile,
                                   m_keepLoaded ? TableColumns::All : TableColumns::WithoutCopies);
    if (!read) {
        result.problem = read.Error().cause;
        m_ending.Fail(result, LoadError(read.Error()), "File " + m_state.FlsPath + ": " + result.problem);
        return false;
    }
    const int rows = *read;
    if (rows == 0) {
        m_ending.Fail(result, ScanError::NoData);
        return false;
    }
    const int flsType = table.FlsType;
    // A typed web file would be read as local rows it does not hold.
    if (!IsLocalType(flsType)) {
        m_ending.Fail(result, ScanError::WrongType);
        return false;
    }
    result.rows = rows;
    if (m_context.StopRequested()) {
        m_ending.Stopped(result);
        return false;
    }
    m_observer.OnMessage("File " + m_state.FlsPath + " has been loaded." + kCrLf);
    if (!OpenJournal(quick, result))
        return false;
    m_rows = rows;
    m_flsType = flsType;
    return true;
}

bool LocalScan::OpenJournal(bool quick, LocalScanResult& result) {
    const ListSettings& settings = m_state.table.Settings;
    m_recordLinks = settings.RecordsLinks();
    // The log scanned as a list is no list of the user's: it keeps no journal.
    if (!m_journalChoices.use || SameFile(m_state.FlsPath, m_state.LastScanLogPath()))
        return true;
    WatchedAttributes watched = WatchedAttributes::Default();
    // The list's set was checked when it was read; the scan's own changes go on top of it.
    if (const auto listed = WatchedAttributes::Parse(settings.Attributes(), watched);
        !settings.Attributes().empty() && listed)
        watched = *listed;
    if (!m_journalChoices.attributes.empty()) {
        const auto asked = WatchedAttributes::Parse(m_journalChoices.attributes, watched);
        if (!asked) {
            result.problem = asked.Error();
            m_ending.Fail(result, ScanError::Unexpected, result.problem);
            return false;
        }
        watched = *asked;
    }
    const bool accepting = !quick && (!m_keepFls || m_acceptJournal);
    if (const auto opened =
            m_journal.Open(m_state.FlsPath, accepting, watched, m_journalChoices.keepHistoryDays);
        !opened) {
        result.problem = JournalErrorText(m_journal.Path(), opened.Error());
        m_ending.Fail(result, ScanError::JournalUnusable, result.problem);
        return false;
    }
    return true;
}

bool LocalScan::Measure(const std::string& baseFolder, LocalScanResult& result) {
    return Guarded(result, [&] {
        if (m_flsType == 3) {
            if (baseFolder.empty()) {
                m_ending.Fail(result, ScanError::NoBaseFolder);
                return false;
            }
            result.baseFolder = baseFolder;
            if (m_context.StopRequested()) {
                m_ending.Stopped(result);
                return false;
            }
        }
        m_logList.clear();
        m_changedSinceLoad = false;
        m_observer.OnRunning(true);
        m_observer.OnStatus("Scanning...");
        if (!MeasureRows(m_quick, m_rows, m_flsType, baseFolder, result) || m_context.StopRequested()) {
            m_ending.Stopped(result);
            return false;
        }
        return true;
    });
}

ScanFinish LocalScan::MakeFinish(LocalScanResult& result) {
    ScanFinish finish;
    finish.rows = m_rows;
    finish.errorCount = result.errorCount;
    finish.save = {m_quick, m_state.CheckedFlsPath, m_state.FlsPath, m_state.LastScanLogPath(), m_keepFls};
    finish.table = &m_state.table;
    finish.changed = [this, &result] { return result.diffCount > 0 || m_changedSinceLoad; };
    finish.stopSeen = [this] { return m_context.StopRequested(); };
    if (m_journal.MustCommit())
        finish.commitJournal = [this, &result](std::string& why) {
            const auto committed = m_journal.Commit([this, &result](const ScanJournal::RowSink& sink) {
                EveryRowsAttributes(result.baseFolder, sink);
            });
            if (!committed)
                why = JournalErrorText(m_journal.Path(), committed.Error());
            return static_cast<bool>(committed);
        };
    finish.writeLog = [this, &result](AtomicFileWriter& log, std::string& why, int& logged) {
        // Past the log the save is one step: a later Stop is no longer promised to write nothing.
        if (!WriteLog(log, m_flsType, m_rows, result, why))
            return false;
        logged = static_cast<int>(m_logList.size());
        return true;
    };
    return finish;
}

std::optional<std::string> LocalScan::SaveQuestion(LocalScanResult& result) {
    return m_ending.SaveQuestion(MakeFinish(result));
}

void LocalScan::Save(bool accepted, LocalScanResult& result) {
    if (!accepted)
        return m_ending.Declined(result);
    Guarded(result, [&] {
        m_state.table.FlsType = m_flsType;
        m_ending.Commit(result, MakeFinish(result));
        if (result.logWritten)
            result.loggedRows = static_cast<int>(m_logList.size());
        return true;
    });
}

void LocalScan::End(const LocalScanResult& result) {
    // Whatever was not committed with the list is dropped with it.
    m_journal.Rollback();
    m_lock.Release();
    m_observer.OnFinished(result);
}

bool LocalScan::MeasureRows(bool quick, int rows, int flsType, const std::string& baseFolder,
                            LocalScanResult& result) {
    FlsTable& table = m_state.table;
    // Files are measured ahead on the digest pool and recorded here in row order; quick mode
    // reads no contents, and the workers measure the sizes alone.
    // A recording list's links and special files are measured by their attributes, never opened;
    // the workers take the attributes in the look that gives the size.
    using Look = OrderedDigests::Attributes;
    const Look look = m_recordLinks ? Look::OfEntry : m_journal.Active() ? Look::OfTarget : Look::None;
    OrderedDigests measured(
        m_context, rows,
        [&table, &baseFolder, flsType](int row) -> std::optional<std::string> {
            const std::string_view item = table.Item[static_cast<std::size_t>(row)];
            if (IsCommentItem(item))
                return std::nullopt;
            return RowPath(baseFolder, item, flsType);
        },
        quick, look);
    for (int i = 0; i < rows; ++i) {
        if (m_context.StopRequested())
            return false;
        const auto r = static_cast<std::size_t>(i);
        // RowPath gives a name with a NUL byte no file (the system would read a shorter name):
        // the row is an error that shows its name as the list holds it.
        const bool nulInName = table.Item[r].find('\0') != std::string_view::npos;
        const std::string path =
            nulInName ? baseFolder + std::string(table.Item[r]) : RowPath(baseFolder, table.Item[r], flsType);
        const auto [folder, name] = SplitAtLastSlash(path);
        m_observer.OnRowStarted(i, rows, folder, name);

        if (!IsCommentItem(table.Item[r]) && !m_context.StopRequested()) {
            // The loaded values stay readable after their cells are set: the table keeps every text.
            const std::string_view loadedSize = table.OldSize[r];
            const std::string_view loadedDigest = table.OldDvxn[r];
            MeasuredRow row = MeasureRow(measured, i, nulInName, quick);
            LocalReading& reading = row.reading;
            FileFault& fault = row.fault;
            bool logged = false;
            if (nulInName && fault.code != FileFaultCode::Stopped)
                fault = {FileFaultCode::NulInName, 0};
            if (fault.code != FileFaultCode::None)
                reading = LocalReading::Failed(fault);
            const std::string size = reading.SizeCell();
            const std::string digest = reading.DvxnCell();
            if (reading.IsFailed()) {
                ++result.errorCount;
                m_logList.push_back(i);
                logged = true;
                // A digest cut short by Stop is no finding: the scan ends without a word of it.
                if (fault.code != FileFaultCode::Stopped)
                    m_observer.OnFileError(path, fault);
            }
            // A fresh value other than the loaded one means the file must be rewritten.
            if (size != loadedSize || digest != loadedDigest)
                m_changedSinceLoad = true;
            table.OldSize.Set(r, size);
            table.OldDvxn.Set(r, digest);
            if (table.NewSize[r] != size || (!quick && table.NewDvxn[r] != digest)) {
                ++result.diffCount;
                if (!logged)
                    m_logList.push_back(i);
            }
            if (m_journal.Active() || m_journal.Making())
                JournalRow(i, path, row.attributes ? &*row.attributes : nullptr, fault, result);
        }
        if (m_context.StopRequested())
            return false;

        ScanRowProgress progress;
        progress.rowsDone = i + 1;
        progress.rows = rows;
        progress.percent = RoundedPercent(i + 1, rows);
        progress.diffCount = result.diffCount;
        progress.errorCount = result.errorCount;
        m_observer.OnRowDone(progress);
    }
    return true;
}

LocalScan::MeasuredRow LocalScan::MeasureRow(OrderedDigests& measured, int row, bool nulInName, bool quick) {
    MeasuredRow measuredRow;
    std::string size = measured.Size(row);
    // The entry itself for a recording list (and its journal), or the file a link leads to.
    if (!nulInName)
        measuredRow.attributes = measured.RowAttributes();
    const std::optional<FileAttributes>& attributes = measuredRow.attributes;
    if (m_recordLinks && attributes && IsRecordedEntry(attributes->kind)) {
        EntryValues values = RecordedEntryValues(*attributes);
        m_observer.OnFileSize(values.size);
        measuredRow.reading = quick
                                  ? LocalReading::Unchecked(std::move(values.size))
                                  : LocalReading::Measured(std::move(values.size), std::move(values.digest));
        return measuredRow;
    }
    measuredRow.reading = LocalReading::Unchecked(std::move(size));
    m_observer.OnFileSize(measuredRow.reading.size);
    if (!quick)
        measuredRow.reading =
            LocalReading::Measured(std::move(measuredRow.reading.size), measured.Dvxn(&m_observer));
    // Told by the file itself, not by its size: an existing empty file is measured.
    measuredRow.fault = measured.Fault();
    return measuredRow;
}

void LocalScan::EveryRowsAttributes(const std::string& baseFolder, const ScanJournal::RowSink& sink) const {
    const FlsTable& table = m_state.table;
    for (int i = 0; i < m_rows; ++i) {
        const auto r = static_cast<std::size_t>(i);
        const std::string_view item = table.Item[r];
        // Rows that could not be measured have nothing to keep yet.
        if (IsCommentItem(item) || table.OldDvxn[r] == kErrorMarker ||
            item.find('\0') != std::string_view::npos)
            continue;
        if (const auto attributes = ReadFileAttributes(RowPath(baseFolder, item, m_flsType), !m_recordLinks))
            sink(item, *attributes);
    }
}

void LocalScan::JournalRow(int row, const std::string& path, const FileAttributes* attributes,
                           const FileFault& fault, LocalScanResult& result) {
    const FlsTable& table = m_state.table;
    const auto r = static_cast<std::size_t>(row);
    const std::string_view item = table.Item[r];
    const std::vector<AttributeChange> changes = m_journal.Row(item, attributes);
    if (fault.code != FileFaultCode::None && fault.code != FileFaultCode::Stopped) {
        m_journal.Record("error", item, {}, {}, FileFaultText(fault));
    } else if (table.NewSize[r] != table.OldSize[r]) {
        m_journal.Record("changed", item, table.NewSize[r], table.OldSize[r], "size");
    } else if (!m_quick && table.NewDvxn[r] != table.OldDvxn[r]) {
        m_journal.Record("changed", item, table.NewDvxn[r], table.OldDvxn[r], "content");
    }
    if (changes.empty())
        return;
    for (const AttributeChange& change : changes)
        m_journal.Record("changed", item, change.oldValue, change.newValue, change.name);
    result.attributeChanges += static_cast<int>(changes.size());
    m_observer.OnAttributeChanges(path, changes);
}

bool LocalScan::WriteLog(AtomicFileWriter& writer, int flsType, int rows, const LocalScanResult& result,
                         std::string& why) {
    // A log chosen with --log goes where it was asked to, without the working folder.
    if (m_state.LogPath.empty()) {
        if (m_state.WorkFolder.empty()) {
            why = "there is no working folder";
            return false;
        }
        EnsureWorkFolder(m_state.WorkFolder);
    }
    const auto fail = [&] {
        why = writer.Problem();
        return false;
    };
    if (!writer.Open())
        return fail();
    const std::string total = " from " + std::to_string(rows);
    std::string text = "\"Type\"," + std::to_string(flsType) + kCrLf;
    text +=
        FormatFields({"#Different files:" + std::to_string(result.diffCount) + total, "#", "#", "#", "#"}) +
        kCrLf;
    text += FormatFields({"#File errors:" + std::to_string(result.errorCount) + total, "#", "#", "#", "#"}) +
            kCrLf;
    if (!writer.Write(text))
        return fail();
    // Fresh values first, as the rewritten FLS will hold them.
    for (int row : m_logList) {
        if (!writer.Write(FormatFlsRow(m_state.table, row, flsType, true) + kCrLf))
            return fail();
        if (m_context.StopRequested())
            return false;  // the writer drops its temporary file: the previous log stays
    }
    return true;
}
