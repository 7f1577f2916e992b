#include "fls/EditCommands.h"
#include "fls/MainWindowLink.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/AppState.h"
#include "base/Host.h"
#include "fls/FlsFile.h"
#include "fls/FlsRowRules.h"
#include "fls/ListJournalEdit.h"
#include "fls/ListSettingsRows.h"
#include "fls/MainPanelCore.h"
#include "fls/MarkDuplicates.h"
#include "fls/PickFile.h"

namespace {
// Above this many rows removing duplicates used to take very long; the question stays.
constexpr int kAskAboveRows = 999;

std::string Note(int n, const char* what) {
    return " (" + std::to_string(n) + " " + what + ")";
}

// WriteFls with the list's journal kept in step, as the command line's rewrites keep it: edit
// tells the journal what the rewrite does to the rows' items. A journal that cannot be written
// leaves the list as it was.
FlsWriteResult WriteInStep(const FlsTable& table, int rows, const std::string& path, bool swapped,
                           const std::function<void(ListJournalEdit&)>& edit = {}) {
    ListJournalEdit journal;
    if (const auto opened = journal.Open(path); !opened)
        return MakeUnexpected(
            FlsError{FlsErrorCode::JournalNotWritten, JournalErrorText(journal.Path(), opened.Error())});
    if (edit && journal.Active())
        edit(journal);
    const InStepOutcome written = WriteFlsInStep(table, rows, path, swapped, journal);
    if (written)
        return {};
    return MakeUnexpected(FlsError{written.code == InStepCode::JournalNotWritten
                                       ? FlsErrorCode::JournalNotWritten
                                       : FlsErrorCode::CannotWrite,
                                   written.cause});
}
}  // namespace

bool EditCommands::BeginLocked(const char* question, FlsLock& lock) {
    if (m_core.RefuseWhenBusy())
        return false;
    m_core.Model().SetStatus({});
    if (!m_core.MainPanelReady())
        return false;
    // Both questions ask before rows are removed: No is what a stray Enter should pick.
    if (question != nullptr && !m_core.HostSeam().AskYesNo(question, DefaultAnswer::No)) {
        m_core.Model().SetStatus(kStatusCanceled);
        return false;
    }
    m_core.BeginCommand();
    // Another process writing the list would have its change written over by ours.
    const std::string& path = m_core.State().CheckedFlsPath;
    Result<FlsLock, FlsLockError> taken = FlsLock::Take(path);
    if (!taken) {
        const FlsLockError& error = taken.Error();
        m_core.HostSeam().ShowMessage(error.code == FlsLockCode::InUse
                                          ? ListInUseMessage(path, error.holder)
                                          : "Cannot lock " + path + ": " + error.cause);
        m_core.FailCommand();
        return false;
    }
    lock = std::move(*taken);
    return true;
}

void EditCommands::Swap() {
    // The lock is held until the outcome is shown: the list is written on the worker.
    auto lock = std::make_shared<FlsLock>();
    if (!BeginLocked(nullptr, *lock))
        return;
    m_core.StartRewrite([](FlsTable& table, int rows,
                           const std::string& path) { return WriteInStep(table, rows, path, true); },
                        [this, lock](FlsRewrite& rewrite) {
                            if (!rewrite.read)
                                return m_core.FailCommand();
                            if (!rewrite.written)
                                return FailWrite(m_core.State().FlsPath, rewrite.written.Error());
                            m_core.ShowReanalysis(rewrite.analysis);
                            m_core.Model().SetStatus("Swapping done.");
                            m_core.SetMainControls(true);
                        });
}

void EditCommands::RemoveDuplicates() {
    const bool ask = m_core.Model().RowCount > kAskAboveRows;
    StartRemoval(
        ask ? kAskRemoveDuplicates : nullptr,
        [](FlsTable& table, int rows, std::vector<std::string>&) { return MarkDuplicates(table.Item, rows); },
        {"Duplicates have been removed.", "No duplicates!", MainFact::Duplicates});
}

void EditCommands::AddFls() {
    // The lock is held until the outcome is shown: the list is read and written on the worker.
    auto lock = std::make_shared<FlsLock>();
    if (!BeginLocked(nullptr, *lock))
        return;
    const bool started =
        m_core.StartReload([this, lock](FlsTable&, const FlsResult& read) -> std::function<void()> {
            if (!read)
                return [this] { m_core.FailCommand(); };
            return [this, lock, rows = *read] { AddPicked(lock, rows); };
        });
    if (!started)
        m_core.FailCommand();
}

void EditCommands::AddPicked(const std::shared_ptr<FlsLock>& lock, int rows) {
    AppState& state = m_core.State();
    const std::string first = state.FlsPath;
    // A cancelled dialog leaves no path and needs no word.
    if (const FlsResult chosen = m_core.PrepareRead(FlsSource::Picked(kPickSecondFlsTitle)); !chosen)
        return m_core.FailCommand();
    m_core.RunOnTable(
        [this, lock, rows, first, second = state.FlsPath](FlsTable& table) -> std::function<void()> {
            const FlsResult read = ReadFls(table, second, rows, ExpectedFlsType::Exactly(table.FlsType),
                                           TableColumns::WithoutCopies);
            if (!read && read.Error().code == FlsErrorCode::WrongType) {
                return [this] {
                    m_core.StatusWithBeep("FLSs aren't of the same type!");
                    m_core.SetMainControls(true);
                };
            }
            if (!read && read.Error().cause.empty())
                return [this] { m_core.FailCommand(); };
            if (!read)
                return [this, second, why = read.Error().cause] { FailWithCause("read", second, why); };
            const int total = *read;
            // The rows join the loaded list under its own settings; the added list's are not taken.
            const bool otherSettings = !(ReadListSettings(second) == table.Settings);
            // The rows added enter the journal, but for an item the list names already; their
            // attributes come with the next accepting scan.
            const auto added = [&table, rows, total](ListJournalEdit& journal) {
                std::unordered_set<std::string_view> named;
                for (int i = 0; i < total; ++i) {
                    const std::string_view item = table.Item[static_cast<std::size_t>(i)];
                    if (named.insert(item).second && i >= rows && !item.empty() && !IsCommentItem(item))
                        journal.Added(item, nullptr);
                }
            };
            if (const FlsWriteResult written = WriteInStep(table, total, first, false, added); !written)
                return [this, first, error = written.Error()] { FailWrite(first, error); };
            auto analysis = std::make_shared<FlsAnalysis>(AnalyseFlsFile(std::move(table), first));
            return [this, lock, analysis, added = total - rows, otherSettings] {
                if (m_core.ShowReanalysis(*analysis))
                    m_core.Model().AppendToFact(MainFact::Rows, Note(added, "added"));
                m_core.Model().SetStatus(
                    otherSettings ? "FLS has been added; its own rules and hidden choice were not taken."
                                  : "FLS has been added.");
                m_core.SetMainControls(true);
            };
        });
}

void EditCommands::RemoveErrorRows() {
    StartRemoval(kAskRemoveErrorRows,
                 [](FlsTable& table, int rows, std::vector<std::string>& dropped) {
                     int removed = 0;
                     // Comment rows carrying the marker go too, so this can exceed the errors count shown.
                     for (int i = 0; i < rows; ++i) {
                         if (RowHasError(table, i, table.FlsType)) {
                             dropped.emplace_back(table.Item[static_cast<std::size_t>(i)]);
                             table.Item.Set(static_cast<std::size_t>(i), {});
                             ++removed;
                         }
                     }
                     return removed;
                 },
                 {"Error rows have been removed.", "No records with errors!", MainFact::Errors});
}

void EditCommands::StartRemoval(const char* question, MarkRows mark, const RemovalTexts& texts) {
    auto lock = std::make_shared<FlsLock>();
    if (!BeginLocked(question, *lock))
        return;
    auto removed = std::make_shared<int>(0);
    m_core.StartRewrite(
        [mark = std::move(mark), removed](FlsTable& table, int rows,
                                          const std::string& path) -> FlsWriteResult {
            std::vector<std::string> dropped;
            *removed = mark(table, rows, dropped);
            // Nothing to remove: the file is not rewritten.
            if (*removed == 0)
                return {};
            return WriteInStep(table, rows, path, false, [&](ListJournalEdit& journal) {
                // An item another row still names keeps its place in the journal.
                std::unordered_set<std::string_view> kept;
                for (int i = 0; i < rows; ++i)
                    kept.insert(table.Item[static_cast<std::size_t>(i)]);
                for (const std::string& item : dropped)
                    if (!IsCommentItem(item) && kept.insert(item).second)
                        journal.Dropped(item, "error row removed");
            });
        },
        [this, lock, removed, texts](FlsRewrite& rewrite) {
            if (!rewrite.read)
                return m_core.FailCommand();
            if (!rewrite.written)
                return FailWrite(m_core.State().FlsPath, rewrite.written.Error());
            if (*removed > 0)
                m_core.Model().SetStatus(texts.done);
            else
                m_core.StatusWithBeep(texts.nothing);
            if (m_core.ShowReanalysis(rewrite.analysis))
                m_core.Model().AppendToFact(texts.noted, Note(*removed, "removed"));
            m_core.SetMainControls(true);
        });
}

void EditCommands::FailWithCause(const std::string& what, const std::string& path, const std::string& why) {
    m_core.HostSeam().ShowMessage("Cannot " + what + " " + path + ": " + why);
    m_core.FailCommand();
}

void EditCommands::FailWrite(const std::string& path, const FlsError& error) {
    if (error.code != FlsErrorCode::JournalNotWritten)
        return FailWithCause("write", path, error.cause);
    m_core.HostSeam().ShowMessage("Cannot keep the journal of " + path + " in step: " + error.cause +
                                  "; the list is left as it was.");
    m_core.FailCommand();
}
