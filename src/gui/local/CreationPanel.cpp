/*
 * Builds a creation panel's controls at fixed positions inside two frames and runs a creation's
 * steps. Browse picks the folder. Create locks the panels, prepares the file through FlsCreation
 * on this thread, then starts CreationJob on the worker. Ended unlocks the panels and, after a
 * finished creation, turns on View output. While Stop is on, a timer takes the job's latest rows
 * and passes them to ThrottledRowLabels, which sets the subfolder, name, counter, size and bar
 * through the three callbacks. Status texts and resets arrive as queued calls to the observer
 * methods.
 */
#include "gui/local/CreationPanel.h"

#include <exception>

#include "base/ViewFile.h"
#include "gui/kit/KitAccessible.h"
#include "gui/kit/WindowServices.h"
#include "gui/kit/ctrl_SkinableButton.h"
#include "local/PickFolder.h"
#include "local/ProgressText.h"

namespace {
constexpr const char* kNoFolderCaption = "n/a";

QGroupBox* NewFrame(QWidget* parent, const QString& name, const char* caption, const QRect& geometry) {
    auto* frame = new QGroupBox(caption, parent);
    frame->setObjectName(name);
    frame->setGeometry(geometry);
    return frame;
}

QString Name(const char* stem, const char* suffix) {
    return QString::fromLatin1(stem) + QString::fromLatin1(suffix);
}
}  // namespace

CreationPanel::CreationPanel(QWidget* parent, WindowServices& window, const char* caption,
                             const Layout& layout)
    : QGroupBox(caption, parent),
      m_createFrame(
          NewFrame(this, Name("fraZero2", layout.suffix), "Create the FLS file", layout.createFrame)),
      m_percents(m_createFrame, layout.suffix, QPoint(200, SizeLineTop(layout.progressTop) + kLine + 1)),
      m_window(window),
      m_creation(window.State(), window.GetHost(), *this, window.Context()),
      m_job(*this, window.GetHost()),
      m_rowLabels({[this](int row, int rows, const std::string& subfolder, const std::string& name) {
                       // Run by ThrottledRowLabels when it draws a row; the counter text comes
                       // from CreationCounterText.
                       m_subfolder->setText(FromBytes(subfolder));
                       m_fileName->setText(FromBytes(name));
                       m_counter->setText(FromBytes(CreationCounterText(row, rows)));
                   },
                   [this](const std::string& size) { m_size->setText(FromBytes(size)); },
                   [this](const int& percent) { m_percents.Set(CreationBarWidth(percent), percent); }}) {
    setObjectName(Name("fra", layout.suffix));
    const char* s = layout.suffix;

    m_folderFrame = NewFrame(this, Name("fraZero1", s), "Folder on local drive", QRect(8, 17, 449, 46));
    m_folderLabel = NewLabel(m_folderFrame, Name("lblFolder", s), kNoFolderCaption, QRect(8, 22, 352, 15));
    m_browse = NewButton(m_folderFrame, Name("cmdBrowse", s), "Browse", QRect(368, 16, 73, 24));

    // With progressTop 20, the subfolder sits at 20 and the file name at 36. The size line is at
    // 20 + 2·16 + 3 = 55, the counter at 71, and the buttons at 91; the bar sits at x 200, y 72,
    // just right of the counter, which ends at x 196.
    const int top = layout.progressTop;
    const int width = layout.createFrame.width() - 16;
    m_subfolder =
        NewLabel(m_createFrame, Name("lblSubFolder", s), kSubfolderPlaceholder, QRect(8, top, width, 15));
    m_fileName =
        NewLabel(m_createFrame, Name("lblFname", s), kFilePlaceholder, QRect(8, top + kLine, width, 15));
    const int sizeTop = SizeLineTop(top);
    const int sizeLeft = layout.sizeLeft;
    m_sizeCaption = NewLabel(m_createFrame, layout.sizeCaptionName,
                             "Filesize in bytes:", QRect(sizeLeft, sizeTop, 92, 15));
    m_size = NewLabel(m_createFrame, Name("lblFsize", s), kNotAvailableText,
                      QRect(sizeLeft + 92, sizeTop, width + 8 - sizeLeft - 92, 15));
    const int counterTop = sizeTop + kLine;
    m_counterCaption = NewLabel(m_createFrame, layout.counterCaptionName, layout.counterCaption,
                                QRect(8, counterTop, 92, 15));
    m_counter =
        NewLabel(m_createFrame, Name("lblScanned", s), kNotAvailableText, QRect(100, counterTop, 96, 15));
    // The status shares the buttons' line; a long final status takes a second line.
    const int buttonsTop = counterTop + 20;
    // The status ends at width − 226, where Create begins. For width 449, Create spans 223–296,
    // Stop 300–373 and View output 377–457.
    m_status =
        NewLabel(m_createFrame, Name("lblStatus", s), QString(), QRect(8, buttonsTop, width - 234, 26));
    m_status->setWordWrap(true);
    SetKitStatusLine(m_status);
    m_create =
        NewButton(m_createFrame, Name("cmdCreate", s), "Create", QRect(width - 226, buttonsTop, 73, 24));
    m_stop =
        NewButton(m_createFrame, Name("cmdStop", s), "Stop", QRect(width - 149, buttonsTop, 73, 24), false);
    m_out = NewButton(m_createFrame, Name("cmdOut", s), "View output", QRect(width - 72, buttonsTop, 80, 24),
                      false);

    connect(m_browse, &ctrl_SkinableButton::Click, this, &CreationPanel::Browse);
    connect(m_create, &ctrl_SkinableButton::Click, this, &CreationPanel::Create);
    connect(m_stop, &ctrl_SkinableButton::Click, this, &CreationPanel::Stop);
    connect(m_out, &ctrl_SkinableButton::Click, this, &CreationPanel::ViewOutput);
    // As often as the row labels were drawn when the creation ran on this thread.
    m_rowTimer.setInterval(kRowLabelsMs);
    connect(&m_rowTimer, &QTimer::timeout, this, &CreationPanel::DrawRows);
}

// Builds the chain Browse → each setting in the order given → Create → Stop → View output.
void CreationPanel::SettingsBeforeCreate(std::initializer_list<QWidget*> settings) {
    QWidget* previous = m_browse;
    for (QWidget* setting : settings) {
        QWidget::setTabOrder(previous, setting);
        previous = setting;
    }
    for (QWidget* button : std::initializer_list<QWidget*>{m_create, m_stop, m_out}) {
        QWidget::setTabOrder(previous, button);
        previous = button;
    }
}

std::string CreationPanel::FolderCaption() const {
    return m_folder.empty() ? kNoFolderCaption : m_folder;
}

// Stop is turned off both when locking and when unlocking; View output is turned off only when
// locking.
void CreationPanel::SetLocked(bool locked) {
    m_create->SetEnabled(!locked);
    m_browse->SetEnabled(!locked);
    SetStopEnabled(false);
    if (locked)
        DisableViewOutput();
}

void CreationPanel::DisableViewOutput() {
    m_out->SetEnabled(false);
}

void CreationPanel::SetStopEnabled(bool enabled) {
    // The order matters here. DrawRows returns early once m_stopEnabled is false, so the last rows
    // are drawn before the flag drops.
    if (enabled && !m_stopEnabled)
        m_rowLabels.Restart();
    // The labels stop following the rows: they show the last one as if every row were drawn.
    if (!enabled && m_stopEnabled) {
        DrawRows();
        m_rowLabels.ShowHeld();
    }
    m_stopEnabled = enabled;
    m_stop->SetEnabled(enabled);
}

void CreationPanel::ResetLabels() {
    m_subfolder->setText(kSubfolderPlaceholder);
    m_fileName->setText(kFilePlaceholder);
    m_counter->setText(kNotAvailableText);
    m_size->setText(kNotAvailableText);
    m_percents.Reset();
    m_status->clear();
}

void CreationPanel::Browse() {
    const std::string folder = PickFolder(m_window.GetHost(), kPickTrackedFolderTitle, m_folder);
    // When the picker returns the same folder, the labels and View output are left as they were.
    // FolderChosen runs in either case.
    if (folder != m_folder) {
        ResetLabels();
        DisableViewOutput();
    }
    m_folder = folder;
    m_folderLabel->setText(FromBytes(FolderCaption()));
    FolderChosen();
}

void CreationPanel::Create() {
    // The panels are locked before Prepare. Every early return after this point goes through
    // Ended, which unlocks them.
    if (m_window.BusyGuard())
        return;
    if (m_folder.empty()) {
        m_window.GetHost().ShowMessage(kNoFolderMessage);
        return;
    }
    const CreationSettings settings = Settings();
    AppState& state = m_window.State();
    m_window.LockCreationPanels(true);
    SetStopEnabled(true);
    state.running =
        settings.mode == CreationMode::Web ? RunningOperation::WebCreation : RunningOperation::LocalCreation;
    CreationResult prepared;
    // Prepare runs on this thread. On failure, the prepared result's outcome goes straight to
    // Ended.
    if (!m_creation.Prepare(settings, nullptr, prepared))
        return Ended(prepared);
    // Cleared here, before the job starts: a stop (or the window closing) from now on ends it.
    const RunContext context = m_window.Context();
    context.ResetStop();
    // Cleared so that the rows left by the previous run are not drawn for this one.
    m_job.Rows().Clear();
    // If the job cannot start, it ends with the prepared result. Otherwise Ended runs later
    // through the finish callback.
    if (!m_job.Start(settings, prepared, context, [this](const CreationResult& result) { Ended(result); }))
        return Ended(prepared);
    m_rowTimer.start();
}

void CreationPanel::Ended(const CreationResult& result) {
    // The timer stops first, so no DrawRows runs after the end. Created follows only after the
    // panels are unlocked.
    m_rowTimer.stop();
    m_window.State().running = RunningOperation::None;
    if (result.outcome == CreationOutcome::Done)
        m_out->SetEnabled(true);
    m_window.LockCreationPanels(false);
    if (result.outcome == CreationOutcome::Done)
        Created(result);
}

void CreationPanel::Stop() {
    // Only asks the job to stop. Stop turns off at once and the last rows are drawn, while the
    // panels stay locked until Ended comes through the finish callback.
    m_job.Stop();
    SetStopEnabled(false);
}

void CreationPanel::DrawRows() {
    CreationRows rows;
    // Each field is passed on only once it has been reported. For example, row 3 of 10 with
    // percent −1 sets the row labels but leaves the bar as it is.
    if (!m_stopEnabled || !m_job.Rows().Take(rows))
        return;
    if (rows.row > 0)
        OnRow(rows.row, rows.rows, rows.subfolder, rows.name);
    if (rows.sized)
        OnFileSize(rows.size);
    if (rows.percent >= 0)
        OnPercent(rows.percent);
    if (rows.digestPercent >= 0)
        OnDigestProgress(rows.digestPercent);
}

void CreationPanel::ViewOutput() {
    m_out->SetEnabled(false);
    // Usable again at once: the viewer runs on its own and nothing tells when it closes.
    // "Error!" stands only while the last try failed.
    const bool opened = ViewFile(m_window.GetHost(), m_window.State().FlsPath);
    m_out->SetEnabled(true);
    // m_viewStatus shows the outcome of this try in the status label.
    m_viewStatus.Show(m_status, opened);
}

void CreationPanel::OnStatus(const std::string& status) {
    m_status->setText(FromBytes(status));
}

void CreationPanel::OnResetLabels() {
    ResetLabels();
}

void CreationPanel::OnRow(int row, int rows, const std::string& subfolder, const std::string& name) {
    if (m_stopEnabled)
        m_rowLabels.Row(row, rows, row <= 1 || row == rows, subfolder, name);
}

void CreationPanel::OnFileSize(const std::string& size) {
    if (m_stopEnabled)
        m_rowLabels.Size(size);
}

void CreationPanel::OnPercent(int percent) {
    // The percent reaches the bar through the constructor's third callback, as
    // CreationBarWidth(percent).
    if (m_stopEnabled)
        m_rowLabels.Done(percent);
}
