// What a screen reader hears from the window, with Qt's accessibility bridge live on a real AT-SPI
// bus (run by tests/support/with-screen-reader-bus.sh): a status line's new text is sent as a
// change of its name, and the percent bar's value as it moves.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QLabel>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "gui/local/LocalCreationPanel.h"
#include "gui/local/LocalScanPanel.h"
#include "gui/local/WebCreationPanel.h"
#include "gui/web/ClipboardPanel.h"
#include "gui/web/WebScanPanel.h"
#include "gui/window/FormMain.h"
#include "support/CleanSettings.h"
#include "support/FlsText.h"
#include "support/LocalScanToEnd.h"
#include "support/ScriptedHost.h"
#include "support/TempDir.h"

namespace {
struct Sent {
    QObject* object;
    QAccessible::Event type;
    QString name;  // NameChanged: the name a reader reads then
    int value;     // ValueChanged: the new value
};

std::vector<Sent>& Events() {
    static std::vector<Sent> events;
    return events;
}

void Record(QAccessibleEvent* event) {
    Sent sent{event->object(), event->type(), QString(), -1};
    if (event->type() == QAccessible::NameChanged && event->accessibleInterface() != nullptr)
        sent.name = event->accessibleInterface()->text(QAccessible::Name);
    if (event->type() == QAccessible::ValueChanged)
        sent.value = static_cast<QAccessibleValueChangeEvent*>(event)->value().toInt();
    Events().push_back(sent);
}

bool Announced(QObject* object, const QString& name) {
    return std::any_of(Events().begin(), Events().end(), [&](const Sent& sent) {
        return sent.object == object && sent.type == QAccessible::NameChanged && sent.name == name;
    });
}

// The bridge comes up once the window's events have run and it has found the bus; while it is
// live, every event it would pass on to the bus is recorded here first.
class ScreenReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!QAccessible::isActive() && std::chrono::steady_clock::now() < until) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        ASSERT_TRUE(QAccessible::isActive()) << "no screen reader bus: run under with-screen-reader-bus.sh";
        Events().clear();
        m_previous = QAccessible::installUpdateHandler(&Record);
    }
    void TearDown() override { QAccessible::installUpdateHandler(m_previous); }

    CleanSettings settings;
    ScriptedHost host;
    FormMain form{&host};
    QAccessible::UpdateHandler m_previous = nullptr;
};
}  // namespace

TEST_F(ScreenReaderTest, AScansStatusAndProgressAreSentAsTheyChange) {
    TempDir dir;
    const std::string fls =
        dir.Write("list.fls", Header(2) + Q({dir.Write("a.txt", "abc"), "3", "3", kAbc, kAbc}) +
                                  Q({dir.Write("b.txt", "abd"), "3", "3", kAbc, kAbc}));
    form.State().WorkFolder = dir.File("work/");
    form.State().FlsPath = fls;
    form.State().CheckedFlsPath = fls;
    form.show();
    form.ShowActionPanel(1);
    LocalScanPanel& panel = *form.fraLMS;
    ASSERT_EQ(LocalScanToEnd(panel).outcome, ScanOutcome::Done);
    EXPECT_EQ(panel.lblStatusLMS->text(), "Done.");
    EXPECT_TRUE(Announced(panel.lblStatusLMS, "Done."));
    std::vector<int> values;
    for (const Sent& sent : Events())
        if (sent.object == panel.percentsLMS.track && sent.type == QAccessible::ValueChanged)
            values.push_back(sent.value);
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.back(), 100);
}

// Every panel's status line, whatever it says next; an empty one is named "Status" again.
TEST_F(ScreenReaderTest, EveryStatusLineSendsItsNewText) {
    auto* clipboard = form.findChild<ClipboardPanel*>("fraWMP");
    for (QLabel* status : {form.fraLMS->lblStatusLMS, form.fraWMS->lblStatusWMS, clipboard->lblStatusWMP,
                           form.fraLMC->lblStatusLMC, form.fraWMC->lblStatusWMC}) {
        SCOPED_TRACE(status->objectName().toStdString());
        for (const QString text : {"Processing...", "Stopped.", "", "Done."}) {
            Events().clear();
            status->setText(text);
            EXPECT_TRUE(Announced(status, text.isEmpty() ? QStringLiteral("Status") : text))
                << text.toStdString();
        }
    }
}
