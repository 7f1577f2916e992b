#include "gui/window/FormMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/AtomicFile.h"
#include "base/BusyGuard.h"
#include "base/ViewFile.h"
#include "base/WorkFolder.h"
#include "fls/MainPanelModel.h"
#include "fls/ShowReport.h"
#include "gui/kit/PanelCaptionStyle.h"
#include "gui/kit/ctrl_PullDownMenu.h"
#include "gui/kit/frmXPbox.h"
#include "gui/local/LocalCreationPanel.h"
#include "gui/local/LocalScanPanel.h"
#include "gui/local/WebCreationPanel.h"
#include "gui/main/MainPanel.h"
#include "gui/web/ClipboardPanel.h"
#include "gui/web/WebScanPanel.h"
#include "gui/window/DocPages.h"
#include "gui/window/HelpPanel.h"
#include "gui/window/OptionsPanel.h"
#include "gui/window/PanelFocus.h"
#include "gui/window/PanelScanLauncher.h"
#include "gui/window/TitlePictures.h"
#include "gui/window/TitleStrip.h"
#include "gui/window/WindowHost.h"
#include "local/Digest.h"
#include "local/DigestPool.h"
#include "local/EngineSupport.h"
#include "socket/WinsockWMS.h"
#include "socket/modEventSockets.h"
#include "web/site/SiteListCreation.h"

namespace {
// 6990 x 4995 twips; panels 6975 x 4695 twips at 0, 285 twips (15 twips a pixel).
constexpr int kWindowWidth = 466;
constexpr int kWindowHeight = 333;
const QRect kPanelRect(0, 19, 465, 313);

// Pop-up offset from the selected menu bar item, in twips; both pop-ups sit under their items.
constexpr int kPopupMenuOffset = 400;

int Twips(int pixels) {
    return pixels * 15;
}
int Pixels(double twips) {
    return static_cast<int>(std::lround(twips / 15.0));
}
}  // namespace

FormMain::FormMain(Host* host)
    : m_digests(MakeDigestPool(CoreCount())),
      m_windowHost(std::make_unique<WindowHost>(this)),
      m_host(host != nullptr ? host : m_windowHost.get()) {
    setObjectName("formMain");
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    setFixedSize(kWindowWidth, kWindowHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(pal);
    setWindowTitle("Dovrex");
    setWindowIcon(QIcon(DrawWindowIcon()));

    m_title = new TitleStrip(this);
    m_title->setGeometry(0, 0, kWindowWidth, 20);
    m_title->PaintTitleBar();
    connect(m_title, &TitleStrip::MinimizeClicked, this, &QWidget::showMinimized);
    connect(m_title, &TitleStrip::ExitClicked, this, &FormMain::Exit);

    // Stacking order, bottom to top: a visible panel covers every visible panel below it.
    // Scan the links shows the web scan panel in place of the clipboard panel.
    m_clipboard = Stack(
        new ClipboardPanel(this, *this, [this](const WebScanRequest& request, WebScanFinished finished) {
            fraWMP->hide();
            fraWMS->show();
            fraWMS->StartWebScan(request, std::move(finished));
        }));
    fraWMP = m_clipboard;
    fraWMC = Stack(new WebCreationPanel(this, *this));
    fraWMC->SetLiveSiteCreation(std::make_unique<SiteListCreation>(&m_state.WebOptions));
    fraLMC = Stack(new LocalCreationPanel(this, *this));
    fraWMS = Stack(new WebScanPanel(this, *this));
    fraLMS = Stack(new LocalScanPanel(this, *this));
    fraSMS = Stack(new MainPanel(this, m_state, *m_host, *this));
    fraOptions = Stack(new OptionsPanel(this));
    fraHelp = Stack(new HelpPanel(this));
    for (QWidget* w :
         std::initializer_list<QWidget*>{fraWMP, fraWMC, fraLMC, fraWMS, fraLMS, fraSMS, fraOptions, fraHelp})
        w->raise();

    // The socket pool of the type 1 web probe; a socket error its handler lets through is shown
    // in the program's own box, its source as the title.
    m_sockets = std::make_unique<WinsockWMS>(this);
    WebProbeSettings probes = fraWMS->Engine().ProbeSettings();
    probes.sockets = m_sockets.get();
    fraWMS->Engine().SetProbeSettings(probes);
    modEventSockets::SetErrorDisplay([this](const std::string& text, const std::string& title) {
        const QPointer<QWidget> opener = QApplication::focusWidget();
        {
            frmXPbox box(this);
            box.XPBox(QString::fromLocal8Bit(text.c_str()), QString::fromLocal8Bit(title.c_str()), 0);
        }
        ReturnFocus(opener);
    });
    m_windowHost->SetFocusReturn([this](QWidget* opener) { ReturnFocus(opener); });

    m_scans = std::make_unique<PanelScanLauncher>(*fraWMS, *fraLMS);
    fraSMS->Commands().SetScanLauncher(m_scans.get());

    menuBar = new ctrl_PullDownMenu(m_title);
    menuBar->setObjectName("ctrl_PullDownMenu");
    BuildMenus();
    menuBar->setGeometry(244, 1, 174, 21);

    m_state.WorkFolder = DefaultWorkFolder();
    fraOptions->BindWebOptions(m_state.WebOptions);
    fraOptions->LoadSettings();
    connect(fraOptions, &OptionsPanel::OkClicked, this, [this] {
        fraOptions->hide();
        FocusTopPanel();
    });
    connect(fraHelp, &HelpPanel::OkClicked, this, [this] {
        fraHelp->hide();
        FocusTopPanel();
    });

    // At start Main is on top with the web scan panel under it.
    fraSMS->show();
    fraWMS->show();
    for (QWidget* w : std::initializer_list<QWidget*>{fraWMP, fraWMC, fraLMC, fraLMS, fraOptions, fraHelp})
        w->hide();

    // The window sees keys before its controls (the paste shortcut).
    qApp->installEventFilter(this);

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

FormMain::~FormMain() {
    // The panels' jobs use the stop token and the digest pool, which go before the panels do.
    m_stop.Request();
    while (!WaitForJobs(std::chrono::seconds(1))) {
    }
    ReleaseDigestProvider();
    modEventSockets::SetErrorDisplay(nullptr);
    qApp->removeEventFilter(this);
}

Host& FormMain::GetHost() {
    return *m_host;
}

RunContext FormMain::Context() {
    return {&m_stop, m_digests.get()};
}

template <typename Panel>
Panel* FormMain::Stack(Panel* panel) {
    panel->setGeometry(kPanelRect);
    // Opaque, so that a visible panel covers the panels below it.
    panel->setAutoFillBackground(true);
    panel->setStyle(PanelCaptionStyle::Instance());
    return panel;
}

void FormMain::BuildMenus() {
    menuBar->SetBackColor(QColor(0, 128, 0));
    menuBar->SetForeColor(QColor(255, 255, 255));
    menuBar->SetHideBorder(true);
    const char* captions[] = {"&Main", "&Action", "&Options", "&Help"};
    for (int i = 0; i < 4; ++i)
        menuBar->setItem(captions[i], i + 1);
    menuBar->Refresh();
    connect(menuBar, &ctrl_PullDownMenu::ItemClick, this, &FormMain::MenuBarItemClicked);

    mnuAction = new QMenu(this);
    mnuAction->setObjectName("mnuAction");
    const char* actions[] = {"&Scan the web links from clipboard",
                             "Create the FLS file from your local drive for &web mode",
                             "Create the FLS file from your local drive for &local mode"};
    for (int i = 0; i < 3; ++i) {
        QAction* a = mnuAction->addAction(actions[i]);
        a->setObjectName(QString("mnuMainAction%1").arg(i + 2));
        connect(a, &QAction::triggered, this, [this, i] { ShowActionPanel(i + 2); });
    }

    mnuHelp = new QMenu(this);
    mnuHelp->setObjectName("mnuHlp");
    const char* helps[] = {"&Generally help", "&Web mode help", "&Local mode help"};
    for (int i = 0; i < 3; ++i) {
        QAction* a = mnuHelp->addAction(helps[i]);
        a->setObjectName(QString("mnuHelp%1").arg(i));
        connect(a, &QAction::triggered, this, [this, i] { ShowHelpItem(i); });
    }
    mnuHelp->addSeparator();
    QAction* page1 = mnuHelp->addAction("Web site #&1");
    page1->setObjectName("mnuHpg");
    connect(page1, &QAction::triggered, this, [this] { OpenHomePage(1); });
    QAction* page2 = mnuHelp->addAction("Web site #&2");
    page2->setObjectName("mnuHpg2");
    connect(page2, &QAction::triggered, this, [this] { OpenHomePage(2); });
}

void FormMain::MenuBarItemClicked(int index) {
    // The anchor is the selected item's lower left corner, in window twips.
    const QPoint barPos = menuBar->mapTo(this, QPoint(0, 0));
    const double x = Twips(barPos.x()) + menuBar->pSelectionLeft().value_or(0.0);
    const double y = Twips(barPos.y()) + menuBar->pSelectionBottom();
    switch (index) {
        case 1:
            ShowMainPanel();
            break;
        case 2:
            if (menuBar->ClickedByKeyboard())
                mnuAction->setActiveAction(mnuAction->actions().constFirst());
            mnuAction->popup(mapToGlobal(QPoint(Pixels(x + kPopupMenuOffset), Pixels(y))));
            break;
        case 3:
            ShowOptionsPanel();
            break;
        case 4:
            if (menuBar->ClickedByKeyboard())
                mnuHelp->setActiveAction(mnuHelp->actions().constFirst());
            mnuHelp->popup(mapToGlobal(QPoint(Pixels(x + kPopupMenuOffset), Pixels(y))));
            break;
        default:
            break;
    }
}

bool FormMain::BusyGuard() {
    return ::BusyGuard(m_state, *m_host);
}

void FormMain::SetMainControls(bool enabled) {
    fraSMS->Core().SetMainControls(enabled);
}

void FormMain::DisableScanViewButtons() {
    fraLMS->DisableViewButtons();
    fraWMS->DisableViewButtons();
}

void FormMain::SetQuickModeEnabled(bool enabled) {
    fraOptions->checkFileSizeOnly->setEnabled(enabled);
}

void FormMain::SetWebOptionsEnabled(bool enabled) {
    fraOptions->SetWebOptionsEnabled(enabled);
}

bool FormMain::QuickModeChecked() const {
    return fraOptions->QuickMode();
}

bool FormMain::ReportNewFilesChecked() const {
    return fraOptions->ReportNewFiles();
}

bool FormMain::LoadCreatedListChecked() const {
    return fraOptions->LoadCreatedList();
}

void FormMain::LoadIntoMain(const std::string& path) {
    fraSMS->Load(path);
}

void FormMain::LockCreationPanels(bool locked) {
    fraLMC->SetLocked(locked);
    fraWMC->SetLocked(locked);
    if (locked)
        DisableScanViewButtons();
}

bool FormMain::MainPanelVisible() const {
    return !fraSMS->isHidden();
}

void FormMain::ShowMainPanel() {
    if (BusyGuard())
        return;
    fraOptions->hide();
    fraHelp->hide();
    fraLMC->DisableViewOutput();
    fraWMC->DisableViewOutput();
    fraSMS->show();
    FocusTopPanel();
}

void FormMain::ShowActionPanel(int index) {
    if (index > 1 && BusyGuard())
        return;
    DisableScanViewButtons();
    m_shownPanel = index;
    fraHelp->hide();
    fraSMS->hide();
    fraOptions->hide();
    fraWMS->setVisible(index == 0);
    fraLMS->setVisible(index == 1);
    fraWMP->setVisible(index == 2);
    fraWMC->setVisible(index == 3);
    fraLMC->setVisible(index == 4);
    if (index != 3)
        fraWMC->DisableViewOutput();
    if (index != 4)
        fraLMC->DisableViewOutput();
    FocusTopPanel();
}

void FormMain::ShowOptionsPanel() {
    fraOptions->show();
    fraHelp->hide();
    FocusTopPanel();
}

void FormMain::ShowHelpItem(int index) {
    static const char* captions[] = {"Generally help", "Web mode help", "Local mode help"};
    if (index < 0 || index > 2)
        return;
    fraHelp->ShowHelp(index, captions[index]);
    fraHelp->show();
    FocusTopPanel();
}

void FormMain::OpenHomePage(int index) {
    const char* page = index == 1 ? kHomePage1 : kHomePage2;
    ViewPage(*m_host, DocPageUrl(QCoreApplication::applicationDirPath(), page), page);
}

QWidget* FormMain::TopPanel() const {
    for (QWidget* panel :
         std::initializer_list<QWidget*>{fraHelp, fraOptions, fraSMS, fraLMS, fraWMS, fraLMC, fraWMC, fraWMP})
        if (!panel->isHidden())
            return panel;
    return nullptr;
}

void FormMain::FocusTopPanel() {
    QWidget* panel = TopPanel();
    // With no control to take it (all grey while a job runs), the window keeps the keys itself.
    if (panel == nullptr || !FocusFirstInPanel(panel))
        setFocus(Qt::OtherFocusReason);
}

bool FormMain::WindowKey(QKeyEvent* key) {
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (key->type() == QEvent::KeyRelease) {
        const bool open = key->key() == Qt::Key_Alt && m_altAlone;
        m_altAlone = false;
        if (open && !menuBar->KeyboardActive())
            menuBar->ActivateByKeyboard();
        return open;
    }
    m_altAlone = key->key() == Qt::Key_Alt && !key->isAutoRepeat();
    if (menuBar->KeyboardActive())
        return false;  // the bar walks its items itself
    if (key->key() == Qt::Key_F10 && modifiers == Qt::NoModifier) {
        menuBar->ActivateByKeyboard();
        return true;
    }
    // Alt and a menu's access key: Alt+M, Alt+A, Alt+O, Alt+H.
    if (modifiers == Qt::AltModifier && key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z) {
        const int item = menuBar->ItemForKey(QChar('a' + (key->key() - Qt::Key_A)));
        if (item > 0) {
            menuBar->ChooseByKeyboard(item);
            return true;
        }
    }
    QWidget* top = TopPanel();
    if (top == nullptr)
        return false;
    // A key meant for a control nobody can see (Enter on a hidden Scan button) does nothing there.
    if (QWidget* focus = QApplication::focusWidget();
        OutOfSight(focus) && key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) {
        FocusTopPanel();
        return true;
    }
    if ((key->key() == Qt::Key_Tab && modifiers == Qt::NoModifier) ||
        (key->key() == Qt::Key_Backtab && (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier))) {
        if (QWidget* next = NextFocusInPanel(top, QApplication::focusWidget(), key->key() == Qt::Key_Tab))
            next->setFocus(key->key() == Qt::Key_Tab ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    if (key->key() == Qt::Key_Escape && modifiers == Qt::NoModifier &&
        (top == fraOptions || top == fraHelp)) {
        top->hide();
        FocusTopPanel();
        return true;
    }
    return false;
}

QWidget* FormMain::PanelOf(QWidget* widget) const {
    for (QWidget* panel :
         std::initializer_list<QWidget*>{fraHelp, fraOptions, fraSMS, fraLMS, fraWMS, fraLMC, fraWMC, fraWMP})
        if (panel == widget || panel->isAncestorOf(widget))
            return panel;
    return nullptr;
}

bool FormMain::OutOfSight(QWidget* widget) const {
    if (widget == nullptr || widget->window() != this)
        return false;
    if (!widget->isVisible())
        return true;
    QWidget* panel = PanelOf(widget);
    return panel != nullptr && panel != TopPanel();
}

void FormMain::ReturnFocus(QWidget* opener) {
    // A dialog that closed while its own pop-up (the file name completer) was open can leave no
    // window active, and then no key reaches the program at all.
    if (isVisible() && QApplication::activeModalWidget() == nullptr &&
        QApplication::activePopupWidget() == nullptr) {
        activateWindow();
        if (windowHandle() != nullptr)
            windowHandle()->requestActivate();
    }
    QWidget* top = TopPanel();
    if (opener != nullptr && opener->window() == this && !OutOfSight(opener) && opener->isEnabled() &&
        (top == nullptr || top->isAncestorOf(opener)))
        opener->setFocus(Qt::OtherFocusReason);
    else
        FocusTopPanel();
}

bool FormMain::eventFilter(QObject* watched, QEvent* event) {
    // The control a job greyed while it had the focus gets it back when the job ends: with every
    // control grey the window held the keys, and nothing would show where they go. The first one
    // greyed counts; the focus passed on to the others as they went grey too.
    if (event->type() == QEvent::FocusOut && watched->isWidgetType() && watched != this &&
        static_cast<QWidget*>(watched)->window() == this && !static_cast<QWidget*>(watched)->isEnabled() &&
        (m_greyedFocus == nullptr || m_greyedFocus->isEnabled()))
        m_greyedFocus = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::EnabledChange && watched == m_greyedFocus.data() &&
        m_greyedFocus->isEnabled()) {
        if (QApplication::focusWidget() == this && QApplication::activeModalWidget() == nullptr &&
            !OutOfSight(m_greyedFocus))
            m_greyedFocus->setFocus(Qt::OtherFocusReason);
        m_greyedFocus = nullptr;
    }
    // The panels below the top one stay visible to Qt, which would move the focus into them when
    // the focused control goes grey or hides, or when the window comes back after a dialog: the
    // focus goes to the top panel instead, where the user can see it.
    if (event->type() == QEvent::FocusIn && watched->isWidgetType() && !m_movingFocus &&
        OutOfSight(static_cast<QWidget*>(watched))) {
        m_movingFocus = true;
        FocusTopPanel();
        m_movingFocus = false;
    }
    const bool keyEvent = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    if (keyEvent && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this &&
        (watched == QApplication::focusWidget() ||
         (QApplication::focusWidget() == nullptr && watched == this)) &&
        WindowKey(static_cast<QKeyEvent*>(event)))
        return true;
    if (event->type() == QEvent::MouseButtonPress)
        m_altAlone = false;
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_V && key->modifiers() == Qt::ControlModifier && m_clipboard->isVisible() &&
            !m_clipboard->CanEdit()) {
            m_clipboard->PasteLinks();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FormMain::closeEvent(QCloseEvent* event) {
    // A local scan or creation still running would go on unseen and write its files; it ends at
    // its next test instead, writing nothing, and the program quits once it has returned.
    m_stop.Close();
    // A job's step ends at its next test; a second is more than any of them takes to get there.
    if (WaitForJobs(std::chrono::seconds(1)))
        ReleaseDigestProvider();
    // The viewer may still be reading the last report; this is the last moment to remove it.
    DeleteShowReport(m_state.WorkFolder);
    event->accept();
    // Files half written by an operation still running are only temporary ones; removing them
    // leaves every FLS and log as it was.
    if (m_state.running != RunningOperation::None || !fraSMS->Model().ControlsEnabled())
        DiscardPendingWrites();
    QApplication::quit();
}

bool FormMain::WaitForJobs(std::chrono::milliseconds bound) {
    // One bound for all: at most one of them runs at a time.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    const auto left = [deadline] {
        return std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                          deadline - std::chrono::steady_clock::now()));
    };
    return fraLMS->WaitForScanJob(left()) && fraLMC->WaitForCreationJob(left()) &&
           fraWMC->WaitForCreationJob(left()) && fraSMS->WaitForLoadJob(left());
}

void FormMain::Exit() {
    close();
}
