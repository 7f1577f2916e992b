#include "fls/MainPanelCore.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/AppState.h"
#include "base/BusyGuard.h"
#include "base/FileSize.h"
#include "base/Host.h"
#include "base/ViewFile.h"
#include "base/WorkFolder.h"
#include "fls/FlsFile.h"
#include "fls/FlsRowRules.h"
#include "fls/MainWindowLink.h"
#include "fls/MarkDuplicates.h"
#include "fls/PickFile.h"

namespace {
// Above this many rows the analysis leaves duplicates to the command that removes them.
constexpr int kMaxRowsForDuplicateCount = 1000;

std::string LastModifiedText(const std::string& path) {
    const QFileInfo info(QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size())));
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    if (!modified.isValid())
        return kNotApplicable;
    return QLocale::system().toString(modified, QLocale::ShortFormat).toLocal8Bit().toStdString();
}

bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(path), ec);
}
}  // namespace

MainPanelCore::MainPanelCore(AppState& state, Host& host, MainPanelModel& model, MainWindowLink& window)
    : m_state(state), m_host(host), m_model(model), m_window(window) {}

bool MainPanelCore::GatePasses() const {
    if (m_model.IntegrityState() == Integrity::SeemsOk)
        return true;
    // The last-scan log goes through whatever the panel shows; without a working folder
    // there is no log to recognise.
    if (!m_state.WorkFolder.empty() && m_state.CheckedFlsPath == m_state.LastScanLogPath())
        return true;
    return m_state.ScanFromMain;
}

FlsResult MainPanelCore::OpenFls(const FlsSource& source, int startRow, ExpectedFlsType expected) {
    const auto notChosen = [] { return MakeUnexpected(FlsError{FlsErrorCode::NotChosen, {}}); };
    if (source.reloadChecked) {
        if (!GatePasses()) {
            StatusWithBeep(kIntegrityNotOk);
            return notChosen();
        }
        m_state.FlsPath = m_state.CheckedFlsPath;
        expected = kAnyType;
    } else {
        m_state.FlsPath = PickFile(m_host, FileDialogMode::Open, source.title);
    }
    if (m_state.FlsPath.empty())
        return notChosen();
    // Picking the file to append must not replace the facts of the file it goes into.
    if (source.title != kPickSecondFlsTitle)
        FillFileFacts(m_state.FlsPath);
    // The Main panel never compares with the values at load: only the scans do, on their own read.
    return ReadFls(m_state.table, m_state.FlsPath, startRow, expected, TableColumns::WithoutCopies,
                   m_window.Context());
}

void MainPanelCore::FillFileFacts(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    m_model.SetFact(MainFact::Folder, path.substr(0, nameStart));
    m_model.SetFact(MainFact::FileName, path.substr(nameStart));
    m_model.SetFact(MainFact::Size, std::to_string(FileSize64(path)));
    m_model.SetFact(MainFact::LastModified, LastModifiedText(path));
}

bool MainPanelCore::AnalyseFls(const FlsSource& source) {
    m_model.ZeroSizeCount = 0;
    m_model.ForcedErrorCount = 0;
    const FlsResult read = OpenFls(source, 0);
    if (m_state.FlsPath.empty())
        return false;
    std::string why = read ? std::string() : read.Error().cause;
    try {
        m_model.SetIntegrity(Integrity::Processing);
        if (read && AnalyseRows(*read))
            return true;
    } catch (const std::exception& e) {
        // Out of memory or the like: the analysis fails like an unreadable file.
        why = e.what();
    }
    ShowAnalysisFailure();
    if (!why.empty())
        m_host.ShowMessage("Cannot analyse " + m_state.FlsPath + ": " + why);
    return false;
}

bool MainPanelCore::AnalyseRows(int rows) {
    FlsTable& table = m_state.table;
    const int flsType = table.FlsType;
    m_model.SetFact(MainFact::Rows, std::to_string(rows));
    m_model.RowCount = rows;
    m_model.SetFact(MainFact::Type, FlsTypeLabel(flsType));
    m_model.SetFact(MainFact::Rules, WalkChoicesText(table.Settings));

    const FlsRowCounts counts = CountFlsRows(table, rows, flsType, m_window.Context());
    m_model.ZeroSizeCount = counts.zeroSizes;
    m_model.ForcedErrorCount = counts.forcedErrors;
    m_model.DifferenceCount = counts.differences;
    m_model.ErrorCount = counts.errors;
    m_model.CommentCount = counts.comments;
    m_model.SetFact(MainFact::Differences, std::to_string(counts.differences));
    m_model.SetFact(MainFact::Errors, std::to_string(counts.errors));
    m_model.SetFact(MainFact::Comments, std::to_string(counts.comments));

    if (rows > kMaxRowsForDuplicateCount) {
        m_model.SetFact(MainFact::Duplicates, kUseCommandToRemove);
    } else {
        // A copy of the column is its cells alone: the texts stay in the table's arena.
        TextColumn items = table.Item;
        m_model.SetFact(MainFact::Duplicates,
                        std::to_string(MarkDuplicates(items, rows, m_window.Context())));
    }

    m_model.SetIntegrity(Integrity::SeemsOk);
    m_state.CheckedFlsPath = m_state.FlsPath;
    return true;
}

void MainPanelCore::ShowAnalysisFailure() {
    m_state.table.FlsType = -1;
    m_model.ZeroSizeCount = 0;
    m_model.ForcedErrorCount = 0;
    m_model.RowCount = m_model.ErrorCount = m_model.DifferenceCount = m_model.CommentCount = 0;
    for (MainFact fact : {MainFact::Rows, MainFact::Type, MainFact::Differences, MainFact::Errors,
                          MainFact::Comments, MainFact::Duplicates})
        m_model.SetFact(fact, kNotApplicableCount);
    m_model.SetFact(MainFact::Rules, {});
    m_model.SetIntegrity(Integrity::Error);
    m_model.SetStatus(kStatusError);
}

bool MainPanelCore::MainPanelReady() {
    if (!m_window.MainPanelVisible()) {
        m_host.ShowMessage(kMainNotVisible);
        return false;
    }
    if (m_model.IntegrityState() == Integrity::SeemsOk)
        return true;
    StatusWithBeep(kIntegrityNotOk);
    return false;
}

void MainPanelCore::SetMainControls(bool enabled) {
    m_model.SetControlsEnabled(enabled);
}

void MainPanelCore::Browse() {
    SetMainControls(false);
    m_model.SetStatus({});
    AnalyseFls(FlsSource::Picked(kPickFlsTitle));
    SetMainControls(true);
}

void MainPanelCore::Refresh() {
    SetMainControls(false);
    m_model.SetStatus({});
    AnalyseFls(FlsSource::ReloadChecked());
    SetMainControls(true);
}

void MainPanelCore::Edit() {
    m_model.SetStatus({});
    if (MainPanelReady() && !ViewFile(m_host, m_state.CheckedFlsPath))
        m_model.SetStatus(kStatusError);
}

void MainPanelCore::SelectionChanged() {
    m_model.SetStatus({});
}

void MainPanelCore::LoadLastLog() {
    const std::string log = m_state.LastScanLogPath();
    if (m_state.WorkFolder.empty() || !IsRegularFile(log)) {
        m_host.ShowMessage(kLastLogNotFound);
        m_model.SetStatus(kStatusError);
        return;
    }
    m_model.SetFact(MainFact::Folder, m_state.WorkFolder);
    m_model.SetFact(MainFact::FileName, kLastScanLogName);
    m_state.CheckedFlsPath = log;
    Refresh();
}

bool MainPanelCore::RefuseWhenBusy() {
    if (!BusyGuard(m_state, m_host))
        return false;
    StatusWithBeep(kStatusError);
    SetMainControls(true);
    return true;
}

void MainPanelCore::BeginCommand() {
    SetMainControls(false);
    m_window.DisableScanViewButtons();
    m_model.SetStatus(kStatusProcessing);
}

void MainPanelCore::FailCommand() {
    StatusWithBeep(kStatusError);
    SetMainControls(true);
}

void MainPanelCore::StatusWithBeep(const std::string& status) {
    m_model.SetStatus(status);
    m_host.Beep();
}
