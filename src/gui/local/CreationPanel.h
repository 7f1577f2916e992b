#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QTimer>
#include <chrono>
#include <string>

#include "gui/kit/PanelControls.h"
#include "gui/local/CreationJob.h"
#include "local/FlsCreation.h"
#include "local/ThrottledRowLabels.h"

class WindowServices;
class ctrl_SkinableButton;

// What the two creation panels share: the folder frame with Browse, the "Create the FLS file"
// frame with its progress labels, bar and buttons, and the Browse, Create, Stop and View output
// steps. The creation itself is FlsCreation's; the panel asks for the file, then runs the walk
// and the write as a job off the window's thread and mirrors what it reports.
class CreationPanel : public QGroupBox, protected CreationObserver {
    Q_OBJECT
public:
    // Where a panel's own controls go and how its progress labels are named.
    struct Layout {
        const char* suffix;              // "LMC" or "WMC"
        const char* sizeCaptionName;     // the "Filesize in bytes:" label
        const char* counterCaptionName;  // the row counter's caption label
        const char* counterCaption;
        QRect createFrame;  // the "Create the FLS file" frame in the panel
        int progressTop;    // first progress line inside that frame
        int sizeLeft;       // where the size caption starts on its line
    };

    CreationPanel(QWidget* parent, WindowServices& window, const char* caption, const Layout& layout);

    // Lock (true) and unlock (false) steps: while locked nothing can start a second creation.
    // View output is only ever turned off here; Stop comes on from the panel that creates.
    virtual void SetLocked(bool locked);
    void DisableViewOutput();
    // The labels back to their start texts (ResetLocalCreationLabels / ResetWebCreationLabels).
    virtual void ResetLabels();
    // The chosen folder, ending in "/"; empty while none is chosen.
    const std::string& Folder() const { return m_folder; }

    void Browse();
    // The web panel creates from a live site too: its own steps for that way. Returns once the
    // walk has started (CreationRunning), or at once when the creation ended before it.
    virtual void Create();
    virtual void Stop();
    void ViewOutput();
    // The walk or the write runs on the worker, or its end is yet to be shown.
    bool CreationRunning() const { return m_job.Running(); }
    // Waits at most bound for the worker's step to end; true when none runs.
    bool WaitForCreationJob(std::chrono::milliseconds bound) { return m_job.WaitForEnd(bound); }

protected:
    // Lines of the progress block inside the create frame.
    static constexpr int kLine = 16;
    static int SizeLineTop(int progressTop) { return progressTop + 2 * kLine + 3; }

    // The folder's frame holds the folder and Browse; the create frame the rest.
    QGroupBox* m_folderFrame;
    QLabel* m_folderLabel;
    ctrl_SkinableButton* m_browse;
    QGroupBox* m_createFrame;
    QLabel* m_subfolder;
    QLabel* m_fileName;
    QLabel* m_sizeCaption;
    QLabel* m_size;
    QLabel* m_counterCaption;
    QLabel* m_counter;
    PercentBar m_percents;
    QLabel* m_status;
    ctrl_SkinableButton* m_create;
    ctrl_SkinableButton* m_stop;
    ctrl_SkinableButton* m_out;

    WindowServices& m_window;
    // True from Create until Stop or the end: the labels follow the rows only then.
    bool m_stopEnabled = false;
    ViewStatus m_viewStatus;

    // Tab reaches the panel's settings, in this order, between Browse and Create: the panel is
    // read from top to bottom, and Create comes once everything above it is set.
    void SettingsBeforeCreate(std::initializer_list<QWidget*> settings);
    // The folder as its label shows it: "n/a" while none is chosen.
    std::string FolderCaption() const;
    // The settings of a creation about to start, from the panel's controls.
    virtual CreationSettings Settings() const = 0;
    // A folder was chosen (or the choice kept): the panel's own controls may follow it.
    virtual void FolderChosen() {}

    void OnStatus(const std::string& status) override;
    void OnResetLabels() override;
    void OnRow(int row, int rows, const std::string& subfolder, const std::string& name) override;
    void OnFileSize(const std::string& size) override;
    void OnPercent(int percent) override;
    void SetStopEnabled(bool enabled);

    // The end of a creation of this panel, whichever way it went.
    void Ended(const CreationResult& result);
    // After a creation that wrote its list, once the panel is unlocked.
    virtual void Created(const CreationResult& /*result*/) {}

private:
    // The rows as the job left them, drawn on the timer and when the labels stop following.
    void DrawRows();

    FlsCreation m_creation;
    CreationJob m_job;
    QTimer m_rowTimer;
    std::string m_folder;
    ThrottledRowLabels<int> m_rowLabels;  // the progress of a row done: its percent
};
