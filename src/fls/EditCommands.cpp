#include "fls/EditCommands.h"
#include "fls/MainWindowLink.h"

#include <string>

#include "base/AppState.h"
#include "base/Host.h"
#include "fls/FlsFile.h"
#include "fls/FlsRowRules.h"
#include "fls/MainPanelCore.h"
#include "fls/MarkDuplicates.h"
#include "fls/PickFile.h"

namespace {
// Above this many rows removing duplicates used to take very long; the question stays.
constexpr int kAskAboveRows = 999;
// ReadFls: the second file is not of the expected type.
constexpr int kReadWrongType = -2;

std::string Note(int n, const char* what) {
    return " (" + std::to_string(n) + " " + what + ")";
}
}  // namespace

std::optional<int> EditCommands::Begin(const char* question) {
    if (m_core.RefuseWhenBusy())
        return std::nullopt;
    m_core.Model().SetStatus({});
    if (!m_core.MainPanelReady())
        return std::nullopt;
    if (question != nullptr && !m_core.HostSeam().AskYesNo(question)) {
        m_core.Model().SetStatus(kStatusCanceled);
        return std::nullopt;
    }
    m_core.BeginCommand();
    const int rows = m_core.OpenFls({}, 0, kReloadChecked);
    if (rows < 0) {
        m_core.FailCommand();
        return std::nullopt;
    }
    return rows;
}

void EditCommands::Swap() {
    const std::optional<int> rows = Begin(nullptr);
    if (!rows)
        return;
    AppState& state = m_core.State();
    std::string why;
    if (WriteFls(state.table, *rows, state.FlsPath, true, &why, m_core.Window().Context()) != 0)
        return FailWithCause("write", state.FlsPath, why);
    m_core.AnalyseFls(kReloadChecked);
    m_core.Model().SetStatus("Swapping done.");
    m_core.SetMainControls(true);
}

void EditCommands::RemoveDuplicates() {
    const bool ask = m_core.Model().RowCount > kAskAboveRows;
    const std::optional<int> rows = Begin(ask ? kAskRemoveDuplicates : nullptr);
    if (!rows)
        return;
    AppState& state = m_core.State();
    const int removed = MarkDuplicates(state.table.Item, *rows, m_core.Window().Context());
    FinishRemoval(*rows, removed, {"Duplicates have been removed.", "No duplicates!", MainFact::Duplicates});
}

void EditCommands::AddFls() {
    const std::optional<int> rows = Begin(nullptr);
    if (!rows)
        return;
    AppState& state = m_core.State();
    const std::string first = state.FlsPath;
    std::string why;
    const int total = m_core.OpenFls(kPickSecondFlsTitle, *rows, state.table.FlsType, &why);
    if (total == kReadWrongType) {
        m_core.StatusWithBeep("FLSs aren't of the same type!");
        m_core.SetMainControls(true);
        return;
    }
    // A cancelled dialog leaves no path and needs no word.
    if (total < 0 && (state.FlsPath.empty() || why.empty())) {
        m_core.FailCommand();
        return;
    }
    if (total < 0)
        return FailWithCause("read", state.FlsPath, why);
    if (WriteFls(state.table, total, first, false, &why, m_core.Window().Context()) != 0)
        return FailWithCause("write", first, why);
    if (m_core.AnalyseFls(kReloadChecked))
        m_core.Model().AppendToFact(MainFact::Rows, Note(total - *rows, "added"));
    m_core.Model().SetStatus("FLS has been added.");
    m_core.SetMainControls(true);
}

void EditCommands::RemoveErrorRows() {
    const std::optional<int> rows = Begin(kAskRemoveErrorRows);
    if (!rows)
        return;
    FlsTable& table = m_core.State().table;
    int removed = 0;
    // Comment rows carrying the marker go too, so this can exceed the errors count shown.
    for (int i = 0; i < *rows; ++i) {
        if (RowHasError(table, i, table.FlsType)) {
            table.Item[static_cast<std::size_t>(i)].clear();
            ++removed;
        }
    }
    FinishRemoval(*rows, removed,
                  {"Error rows have been removed.", "No records with errors!", MainFact::Errors});
}

void EditCommands::FinishRemoval(int rows, int removed, const RemovalTexts& texts) {
    AppState& state = m_core.State();
    if (removed > 0) {
        std::string why;
        if (WriteFls(state.table, rows, state.FlsPath, false, &why, m_core.Window().Context()) != 0)
            return FailWithCause("write", state.FlsPath, why);
        m_core.Model().SetStatus(texts.done);
    } else {
        // Nothing to remove: the file is not rewritten.
        m_core.StatusWithBeep(texts.nothing);
    }
    if (m_core.AnalyseFls(kReloadChecked))
        m_core.Model().AppendToFact(texts.noted, Note(removed, "removed"));
    m_core.SetMainControls(true);
}

void EditCommands::FailWithCause(const std::string& what, const std::string& path, const std::string& why) {
    m_core.HostSeam().ShowMessage("Cannot " + what + " " + path + ": " + why);
    m_core.FailCommand();
}
