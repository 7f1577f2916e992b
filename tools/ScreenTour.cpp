// Shows every panel, help text and message box of the window in turn and saves what the screen
// shows into the folder given as the only argument. Run it on a display (xvfb-run does).
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <functional>

#include "base/ViewFile.h"
#include "gui/kit/ctrl_PullDownMenu.h"
#include "gui/kit/ctrl_SkinableButton.h"
#include "gui/kit/frmXPbox.h"
#include "gui/main/MainPanel.h"
#include "gui/window/FormMain.h"
#include "gui/window/HelpPanel.h"
#include "gui/window/OptionsPanel.h"
#include "gui/window/ProgramFont.h"
#include "gui/window/WindowHost.h"

namespace {
QString g_folder;
int g_failures = 0;

void Settle() {
    for (int i = 0; i < 10; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
}

// What the X server shows in the widget's window (and in a pop-up over it), not a re-rendering
// of the widget.
void Save(QWidget* widget, const QString& name, QWidget* popup = nullptr) {
    Settle();
    QWidget* window = widget->window();
    QScreen* screen = window->screen();
    QRect frame = window->frameGeometry();
    if (popup != nullptr)
        frame |= popup->frameGeometry();
    const QPixmap shot = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    const QString path = QDir(g_folder).filePath(name + ".png");
    if (shot.isNull() || !shot.save(path)) {
        std::fprintf(stderr, "could not save %s\n", qPrintable(path));
        ++g_failures;
        return;
    }
    std::printf("%s\n", qPrintable(path));
}

// Runs `show`, which opens a modal box; the box is saved under `name` and then closed.
void SaveModal(const QString& name, const std::function<void()>& show,
               const std::function<void(frmXPbox&)>& before = {}) {
    QTimer::singleShot(300, [name, before] {
        auto* box = qobject_cast<frmXPbox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            std::fprintf(stderr, "no box for %s\n", qPrintable(name));
            ++g_failures;
            return;
        }
        if (before)
            before(*box);
        Save(box, name);
        box->reject();
    });
    show();
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Dovrex-screens");
    QApplication::setOrganizationName("Dovrex-screens");
    ApplyProgramFont();
    if (argc != 2) {
        std::fprintf(stderr, "usage: dovrex-screens FOLDER\n");
        return 2;
    }
    g_folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_folder);

    FormMain window;
    window.show();
    window.activateWindow();
    Save(&window, "main");

    const char* panels[] = {"web-scan", "local-scan", "clipboard", "web-creation", "local-creation"};
    for (int i = 0; i < 5; ++i) {
        window.ShowActionPanel(i);
        Save(&window, panels[i]);
    }
    window.ShowMainPanel();
    // Driven by keys: the focused button's ring, and the menu bar reached with F10.
    window.fraSMS->cmdRunSMS->setFocus(Qt::TabFocusReason);
    Save(&window, "main-keyboard-focus");
    window.menuBar->ActivateByKeyboard();
    window.menuBar->SelectByKeyboard(2);
    Save(&window, "menu-bar-keyboard");
    // Each pop-up under its own item, as a click on that item shows it.
    window.MenuBarItemClicked(2);
    Save(&window, "menu-action", window.mnuAction);
    window.mnuAction->hide();
    window.menuBar->SelectByKeyboard(4);
    window.MenuBarItemClicked(4);
    Save(&window, "menu-help", window.mnuHelp);
    window.mnuHelp->hide();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window.menuBar, &escape);

    window.ShowOptionsPanel();
    Save(&window, "options");
    window.fraOptions->hide();

    const char* helps[] = {"help-general", "help-web", "help-local"};
    for (int i = 0; i < 3; ++i) {
        window.ShowHelpItem(i);
        Save(&window, helps[i]);
        QScrollBar* bar = window.fraHelp->findChild<QScrollArea*>()->verticalScrollBar();
        if (bar->maximum() > 0) {
            bar->setValue(bar->maximum());
            Save(&window, QString(helps[i]) + "-end");
        }
    }
    window.fraHelp->hide();
    window.ShowMainPanel();

    SaveModal("message-ok", [&] { window.GetHost().ShowMessage("Last log not found!"); });
    SaveModal("message-yes-no", [&] { window.GetHost().AskYesNo("Do you want to save the FLS file?"); });
    SaveModal("message-yes-no-focus-on-no", [&] {
        window.GetHost().AskYesNo("Removing the rows with errors. Are you sure?", DefaultAnswer::No);
    });
    // What a user sees when nothing can show a file (no desktop viewer, no editor).
    dynamic_cast<WindowHost&>(window.GetHost()).SetViewer([](const std::string&) {
        return ViewerOutcome::NothingToOpenWith();
    });
    SaveModal("viewer-failed",
              [&] { ViewFile(window.GetHost(), window.State().WorkFolder + "Dovrex_show.txt"); });
    return g_failures == 0 ? 0 : 1;
}
