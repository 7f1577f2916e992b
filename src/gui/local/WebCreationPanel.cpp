/*
 * Builds the web-mode creation panel on CreationPanel and adds a second way to make a list:
 * reading the live site at the typed URL to a chosen depth. The constructor adds the URL field,
 * the "live site" box and its depth box. The live-site box stays off until SetLiveSiteCreation
 * hands in a LiveSiteCreation. Create takes the crawl when the box is ticked and a creation is
 * present, otherwise the base panel's folder-based creation with Settings. CreateFromSite waits in
 * a local event loop for the crawl's outcome and routes its progress to ShowProgress. While that
 * loop runs, Stop reaches the crawl through m_liveRuns.
 */
#include "gui/local/WebCreationPanel.h"

#include <QEventLoop>
#include <optional>

#include "base/Host.h"
#include "base/MaskedUrl.h"
#include "fls/PickFile.h"
#include "gui/kit/WindowServices.h"
#include "gui/kit/ctrl_SkinableButton.h"
#include "local/EngineSupport.h"
#include "local/ProgressText.h"

namespace {
// The crawl's depth until the user chooses another, as on the command line.
constexpr int kLiveSiteDepth = 5;

const CreationPanel::Layout kLayout{
    "WMC", "lblZero4WMC", "lblZero5WMC", " Scanned files:", QRect(8, 65, 449, 244), 132, 8};

}  // namespace

WebCreationPanel::WebCreationPanel(QWidget* parent, WindowServices& window)
    : CreationPanel(parent, window, "Create the FLS file for web mode, FLS types 1 and 4", kLayout),
      fraZero1WMC(m_folderFrame),
      lblFolderWMC(m_folderLabel),
      cmdBrowseWMC(m_browse),
      fraZero2WMC(m_createFrame),
      cmdCreateWMC(m_create),
      cmdStopWMC(m_stop),
      cmdOutWMC(m_out),
      lblStatusWMC(m_status),
      lblSubFolderWMC(m_subfolder),
      lblFnameWMC(m_fileName),
      lblZero4WMC(m_sizeCaption),
      lblFsizeWMC(m_size),
      lblZero5WMC(m_counterCaption),
      lblScannedWMC(m_counter) {
    lblZero1WMC =
        NewLabel(fraZero2WMC, "lblZero1WMC",
                 "For folder on local drive above you can create the FLS. That folder should contain "
                 "your site stored locally. You also have to enter below URL of your site to scan. If "
                 "you put for that URL a prefix http:// or https:// FLS type will be 4, otherwise "
                 "leave a blank prefix for old type 1. Type 4 is more powerful.",
                 QRect(8, 15, 433, 68));
    lblZero1WMC->setWordWrap(true);
    lblZero1WMC->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblZero2WMC = NewLabel(fraZero2WMC, "lblZero2WMC", "URL:", QRect(8, 89, 30, 18));
    txtInputURLWMC = new QLineEdit("http://", fraZero2WMC);
    txtInputURLWMC->setObjectName("txtInputURLWMC");
    txtInputURLWMC->setGeometry(40, 88, 401, 20);
    NameByLabel(lblZero2WMC, txtInputURLWMC);
    lblZero3WMC = NewLabel(fraZero2WMC, "lblZero3WMC", "e.g. http://www.example.com:80/mysite",
                           QRect(40, 110, 225, 15));
    // The second way: the live site at the URL, its crawl this many links deep.
    chkSiteWMC = new QCheckBox("live site, depth:", fraZero2WMC);
    chkSiteWMC->setObjectName("chkSiteWMC");
    chkSiteWMC->setGeometry(268, 109, 120, 17);
    chkSiteWMC->setToolTip("Create the FLS from the live site at the URL: its sitemap, or its pages' links");
    spnDepthWMC = new QSpinBox(fraZero2WMC);
    spnDepthWMC->setObjectName("spnDepthWMC");
    // The depth box is off until the box is ticked and starts at kLiveSiteDepth.
    spnDepthWMC->setRange(0, 1000);
    spnDepthWMC->setValue(kLiveSiteDepth);
    spnDepthWMC->setGeometry(390, 108, 51, 19);
    spnDepthWMC->setAccessibleName("Live site depth");
    spnDepthWMC->setEnabled(false);
    // It is enabled only by SetLiveSiteCreation or SetLocked, and both require a creation.
    chkSiteWMC->setEnabled(false);
    // The crawl takes no local folder, so a tick turns Browse off. An untick brings Browse back
    // only while nothing runs.
    connect(chkSiteWMC, &QCheckBox::toggled, this, [this](bool live) {
        spnDepthWMC->setEnabled(live);
        m_browse->SetEnabled(!live && !m_stopEnabled);
    });
    SettingsBeforeCreate({txtInputURLWMC, chkSiteWMC, spnDepthWMC});
}

WebCreationPanel::~WebCreationPanel() = default;

void WebCreationPanel::SetLiveSiteCreation(std::unique_ptr<LiveSiteCreation> creation) {
    m_live = std::move(creation);
    // Passing null turns the box off. A tick already set stays, but Create then falls back to the
    // folder-based way.
    chkSiteWMC->setEnabled(m_live != nullptr && !m_stopEnabled);
}

CreationSettings WebCreationPanel::Settings() const {
    CreationSettings settings;
    settings.mode = CreationMode::Web;
    settings.folder = Folder();
    // The URL goes through as bytes, unchanged. The live-site box and depth are not part of these
    // settings.
    settings.baseUrl = ToBytes(txtInputURLWMC->text());
    return settings;
}

void WebCreationPanel::SetLocked(bool locked) {
    CreationPanel::SetLocked(locked);
    chkSiteWMC->setEnabled(!locked && m_live != nullptr);
    // Whatever the base class set, Browse stays off while the box is ticked, as the toggle handler
    // keeps it.
    if (chkSiteWMC->isChecked())
        m_browse->SetEnabled(false);
}

void WebCreationPanel::Create() {
    // Both conditions are needed: a ticked box without a creation runs the folder-based creation.
    if (chkSiteWMC->isChecked() && m_live)
        CreateFromSite();
    else
        CreationPanel::Create();
}

void WebCreationPanel::Stop() {
    // m_liveRuns is true only inside CreateFromSite's loop, so the crawl is stopped only then. The
    // base Stop runs either way.
    if (m_liveRuns)
        m_live->Stop();
    CreationPanel::Stop();
}

void WebCreationPanel::CreateFromSite() {
    if (m_window.BusyGuard())
        return;
    AppState& state = m_window.State();
    Host& host = m_window.GetHost();
    const std::string path = PickFile(host, FileDialogMode::Save, kSaveWebFlsTitle);
    // FlsPath takes the picked path before any check, so a canceled dialog leaves it empty.
    state.FlsPath = path;
    if (path.empty()) {
        m_status->setText("Canceled.");
        return;
    }
    // An existing file is never overwritten: the user is told, and nothing is locked or started.
    if (EntryExists(path)) {
        host.ShowMessage(kOverwriteRefusedMessage);
        m_status->setText("Error!");
        return;
    }
    // Stop must be enabled before the crawl starts, because ShowProgress draws nothing while it is
    // off.
    m_window.LockCreationPanels(true);
    SetStopEnabled(true);
    ResetLabels();
    m_status->setText("Listing the site...");
    std::optional<LiveSiteCreation::Outcome> outcome;
    {
        const RunningMark mark(state, RunningOperation::WebCreation);
        // The save dialog let events run: the window may be closing by now.
        const RunContext context = m_window.Context();
        // Clearing the stop keeps an earlier Stop from ending this crawl at once.
        context.ResetStop();
        // The requests advance in this loop's events; Stop and the window's closing end it.
        QEventLoop loop;
        m_liveRuns = true;
        // The finish callback captures outcome and loop by reference. Both live in this frame
        // until the outcome arrives.
        m_live->Start(
            ToBytes(txtInputURLWMC->text()), spnDepthWMC->value(), path, context,
            [this](const LiveSiteCreation::Progress& progress) { ShowProgress(progress); },
            [&](const LiveSiteCreation::Outcome& done) {
                outcome = done;
                loop.quit();
            });
        // If Start calls the finish callback before returning, outcome is already set and exec is
        // never entered. If exec returns without an outcome, it is entered again.
        while (!outcome)
            loop.exec();
        m_liveRuns = false;
    }
    switch (outcome->kind) {
        case LiveSiteCreation::Outcome::Kind::Done:
            m_status->setText(QString("%1 URLs, %2 errors.").arg(outcome->rows).arg(outcome->errors));
            m_out->SetEnabled(true);
            break;
        case LiveSiteCreation::Outcome::Kind::Stopped:
            m_status->setText("Stopped.");
            break;
        case LiveSiteCreation::Outcome::Kind::Failed:
            host.ShowMessage(outcome->message);
            m_status->setText("Error!");
            break;
    }
    // Every outcome kind reaches this unlock, including Failed.
    m_window.LockCreationPanels(false);
}

void WebCreationPanel::ShowProgress(const LiveSiteCreation::Progress& progress) {
    // Progress that arrives after Stop is disabled changes no label.
    if (!m_stopEnabled)
        return;
    m_subfolder->setText(QString("Pages read: %1").arg(progress.pagesRead));
    m_fileName->setText(FromBytes(MaskedUrl(progress.current)));
    m_counter->setText(FromBytes(CreationCounterText(progress.measured, progress.found)));
    // When nothing has been found, the bar shows 0 rather than dividing by a zero count.
    OnPercent(progress.found == 0 ? 0 : FloorPercent(progress.measured, progress.found));
}
