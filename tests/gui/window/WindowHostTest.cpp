#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/Settings.h"
#include "base/ViewFile.h"
#include "fls/PickFile.h"
#include "gui/kit/ctrl_SkinableButton.h"
#include "gui/kit/frmXPbox.h"
#include "gui/main/MainPanel.h"
#include "gui/window/FormMain.h"
#include "gui/window/WindowHost.h"
#include "support/CleanSettings.h"
#include "support/FlsText.h"
#include "support/MainLoadWait.h"
#include "support/PanelInput.h"
#include "support/TempDir.h"

namespace {
// Answers every modal box or dialog that comes up with `answer`, until it is destroyed.
class ModalAnswerer {
public:
    explicit ModalAnswerer(std::function<void(QWidget*)> answer) : m_answer(std::move(answer)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget())
                m_answer(modal);
        });
        m_timer.start(10);
    }

private:
    std::function<void(QWidget*)> m_answer;
    QTimer m_timer;
};

// Reads the prompt of every message box and answers it with Enter, as a user would.
struct PromptReader {
    QStringList prompts;
    ModalAnswerer answerer{[this](QWidget* modal) {
        auto* box = qobject_cast<frmXPbox*>(modal);
        ASSERT_NE(box, nullptr) << "not a message box";
        prompts << box->findChild<QLabel*>("lbl_Prompt")->text().simplified();
        QTest::keyClick(box->focusWidget() != nullptr ? box->focusWidget() : box, Qt::Key_Return);
    }};
};

QString QS(const std::string& text) {
    return QString::fromStdString(text);
}
}  // namespace

TEST(WindowHostViewer, AFailingViewerIsToldInTheProgramsOwnBoxWithThePath) {
    QWidget owner;
    WindowHost host(&owner);
    std::vector<std::string> asked;
    host.SetViewer([&asked](const std::string& path) {
        asked.push_back(path);
        return ViewerOutcome::NothingToOpenWith();
    });
    PromptReader reader;
    EXPECT_FALSE(ViewFile(host, "/tmp/some folder/Dovrex_show.txt"));
    EXPECT_EQ(asked, std::vector<std::string>{"/tmp/some folder/Dovrex_show.txt"});
    ASSERT_EQ(reader.prompts.size(), 1);
    EXPECT_EQ(reader.prompts[0], QS(ViewFailedMessage("/tmp/some folder/Dovrex_show.txt")).simplified());
    EXPECT_TRUE(reader.prompts[0].contains("/tmp/some folder/Dovrex_show.txt"));

    host.SetViewer([](const std::string&) { return ViewerOutcome::Opened(); });
    EXPECT_TRUE(ViewFile(host, "/tmp/a.txt"));
    EXPECT_EQ(reader.prompts.size(), 1);
}

// The whole window with its own host: Edit and a Show report whose file nothing can open.
TEST(WindowHostViewer, EditAndReportsOfTheWindowSayWhenNothingOpensTheirFile) {
    TempDir dir;
    FormMain form;
    form.State().WorkFolder = dir.File("work/");
    auto& host = dynamic_cast<WindowHost&>(form.GetHost());
    host.SetViewer([](const std::string&) { return ViewerOutcome::NothingToOpenWith(); });
    // "Load the last log" analyses the log without any dialog.
    const std::string log = dir.Write("work/Dovrex_lastscan.log", Header(4) + Q({"#http://h/a", "1", "2"}));
    MainPanel& main = *form.fraSMS;
    PromptReader reader;
    main.ddlbSMS->setCurrentIndex(10);
    Click(main.cmdRunSMS);
    ASSERT_TRUE(WaitForMainLoad(main));
    ASSERT_EQ(main.Model().IntegrityState(), Integrity::SeemsOk);

    Click(main.cmdEditSMS);
    EXPECT_EQ(main.lblStatusSMS->text(), "Error!");
    main.ddlbSMS->setCurrentIndex(3);  // Show the comments
    Click(main.cmdRunSMS);
    ASSERT_TRUE(WaitForMainLoad(main));
    EXPECT_EQ(reader.prompts,
              QStringList({QS(ViewFailedMessage(log)).simplified(),
                           QS(ViewFailedMessage(dir.File("work/Dovrex_show.txt"))).simplified()}));
    EXPECT_EQ(main.lblStatusSMS->text(), "Error!");
    EXPECT_TRUE(main.cmdRunSMS->isEnabled());
}

class WindowHostDialogs : public ::testing::Test {
protected:
    // The dialogs remember their folders in the settings: each test starts without any.
    CleanSettings settings;

    // Runs the dialog, notes the folder it opened in, then picks `pick` (empty: cancel).
    std::string Pick(const std::function<std::string()>& run, const std::string& pick) {
        ModalAnswerer answerer([this, pick](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            opened.push_back(dialog->directory().absolutePath().toStdString());
            if (pick.empty()) {
                dialog->reject();
                return;
            }
            // Typed into the name field, as a user would; a field with the focus keeps its text
            // against selectFile().
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(QS(pick));
            static_cast<QDialog*>(dialog)->accept();  // as the dialog's own button does
        });
        return run();
    }

    TempDir dir;
    QWidget owner;
    WindowHost host{&owner};
    std::vector<std::string> opened;
};

// Every dialog that opens or saves an FLS shares one folder, whatever its title: Browse after a
// save starts where the file went. Folder choices share another. Both at home the first time.
TEST_F(WindowHostDialogs, FlsDialogsShareOneLastFolderAndFolderChoicesAnother) {
    const std::string home = QDir::homePath().toStdString();
    const std::string data = dir.Write("data/list.fls", "x");
    const std::string saved = dir.File("out/new.fls");
    std::filesystem::create_directories(dir.File("out"));
    std::filesystem::create_directories(dir.File("tracked/sub"));
    std::filesystem::create_directories(dir.File("other"));
    const auto open = [this] { return host.PickFileDialog(FileDialogMode::Open, kPickFlsTitle).path; };
    const auto add = [this] { return host.PickFileDialog(FileDialogMode::Open, kPickSecondFlsTitle).path; };
    const auto save = [this] { return host.PickFileDialog(FileDialogMode::Save, "Save the FLS file").path; };
    const auto folder = [this] { return host.PickFolderDialog("Select folder to track"); };
    const auto base = [this] { return host.PickFolderDialog("Select the base folder"); };

    EXPECT_EQ(Pick(open, data), data);
    EXPECT_EQ(Pick(add, ""), "");         // a cancelled dialog changes nothing
    EXPECT_EQ(Pick(save, saved), saved);  // not there yet: a name to save under
    EXPECT_EQ(Pick(open, ""), "");
    EXPECT_EQ(Pick(folder, dir.File("tracked/sub")), dir.File("tracked/sub"));
    EXPECT_EQ(Pick(base, dir.File("other")), dir.File("other"));
    EXPECT_EQ(Pick(folder, ""), "");
    EXPECT_EQ(Pick(add, ""), "");
    const std::vector<std::string> expected = {
        home, dir.File("data"),        dir.File("data"),  dir.File("out"),
        home, dir.File("tracked/sub"), dir.File("other"), dir.File("out")};
    EXPECT_EQ(opened, expected);
    EXPECT_EQ(ReadLastFolder(LastFolder::Fls), dir.File("out"));
    EXPECT_EQ(ReadLastFolder(LastFolder::Folder), dir.File("other"));

    // A folder removed since: the nearest one above it that is still there.
    std::filesystem::remove_all(dir.File("other"));
    Pick(folder, "");
    EXPECT_EQ(opened.back(), dir.File("").substr(0, dir.File("").size() - 1));
}

// A save offers FLS files and gives a name typed without an extension ".fls"; an open lists every
// file and keeps the name as typed.
TEST_F(WindowHostDialogs, ASaveOffersFlsFilesAndAddsTheirExtension) {
    QStringList filters;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        filters << dialog->selectedNameFilter();
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QS(dir.File("photos")));
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_EQ(PickFile(host, FileDialogMode::Save, "Save the FLS file"), dir.File("photos.fls"));
    EXPECT_EQ(host.PickFileDialog(FileDialogMode::Open, kPickFlsTitle).path, dir.File("photos"));
    EXPECT_EQ(filters, QStringList({"FLS files (*.fls)", "All Files (*)"}));
}

// Work handed over while one of the host's boxes is open waits until the box has closed and the
// code that opened it has gone on; with no box open it runs at once.
TEST(WindowHostDeferredWork, RunsOnlyOnceNoBoxOfTheHostIsOpen) {
    QWidget owner;
    WindowHost host(&owner);
    std::vector<std::string> events;
    host.WhenNoDialogOpen([&events] { events.push_back("at once"); });
    EXPECT_EQ(events, std::vector<std::string>{"at once"});

    bool handedOver = false;
    ModalAnswerer answerer([&](QWidget* modal) {
        if (!handedOver) {
            handedOver = true;
            EXPECT_EQ(host.OpenDialogs(), 1);
            host.WhenNoDialogOpen([&events, &host] {
                events.push_back("deferred, open boxes " + std::to_string(host.OpenDialogs()));
            });
        }
        QTest::keyClick(modal->focusWidget() != nullptr ? modal->focusWidget() : modal, Qt::Key_Return);
    });
    host.ShowMessage("A box the user reads.");
    events.push_back("box returned");
    QElapsedTimer waited;
    waited.start();
    while (events.size() < 3 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(handedOver);
    EXPECT_EQ(events, (std::vector<std::string>{"at once", "box returned", "deferred, open boxes 0"}));
}
