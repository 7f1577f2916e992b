// What a screen reader is told about the panels: fields by their labels, the percent bar as a
// progress bar with its value, and the status line's new texts as they come.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

#include "gui/local/LocalCreationPanel.h"
#include "gui/local/LocalScanPanel.h"
#include "gui/local/WebCreationPanel.h"
#include "gui/web/ClipboardPanel.h"
#include "gui/web/WebScanPanel.h"
#include "gui/window/FormMain.h"
#include "support/CleanSettings.h"
#include "support/ScriptedHost.h"

namespace {
QString NameOf(QObject* object) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    return face == nullptr ? QStringLiteral("(none)") : face->text(QAccessible::Name);
}

class AccessibleTest : public ::testing::Test {
protected:
    CleanSettings settings;
    ScriptedHost host;
};
}  // namespace

TEST_F(AccessibleTest, EveryFieldIsNamedByItsLabelNotByItsPanel) {
    FormMain form(&host);
    auto* clipboard = form.findChild<ClipboardPanel*>("fraWMP");
    const std::vector<std::pair<QWidget*, QString>> fields = {
        {form.fraLMC->txtExcludeLMC, "Exclude"},     {form.fraLMC->txtPathPrefixLMC, "Prefix for path"},
        {form.fraWMC->txtInputURLWMC, "URL"},        {form.fraWMC->spnDepthWMC, "Live site depth"},
        {clipboard->txtDisplayNEditWMP, "Links"},    {form.fraLMS->txtDisplayLMS, "Scan output"},
        {form.fraWMS->txtDisplayWMS, "Scan output"},
    };
    for (const auto& [field, name] : fields)
        EXPECT_EQ(NameOf(field), name) << field->objectName().toStdString();
}

TEST_F(AccessibleTest, ThePercentBarIsAProgressBarWithItsValue) {
    FormMain form(&host);
    PercentBar& bar = form.fraLMS->percentsLMS;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(bar.track);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::ProgressBar);
    EXPECT_EQ(face->text(QAccessible::Name), "Progress");
    QAccessibleValueInterface* value = face->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->maximumValue().toInt(), 100);
    bar.Set(900, 60);
    EXPECT_EQ(value->currentValue().toInt(), 60);
    EXPECT_EQ(face->text(QAccessible::Value), "60%");
    // The creation panels' bars are the same kind.
    QAccessibleInterface* creation =
        QAccessible::queryAccessibleInterface(form.fraLMC->findChild<QLabel*>("lblZeroPercentsLMC"));
    ASSERT_NE(creation, nullptr);
    EXPECT_EQ(creation->role(), QAccessible::ProgressBar);
}

// QLabel sends each new text of a label without a name of its own as a change of name; the
// offscreen platform has no screen reader bridge to see it go, so what is checked here is what a
// reader finds when it asks: a status bar named by the line's present text.
TEST_F(AccessibleTest, StatusLinesAreStatusBarsNamedByTheirText) {
    FormMain form(&host);
    auto* clipboard = form.findChild<ClipboardPanel*>("fraWMP");
    for (QLabel* status : {form.fraLMS->lblStatusLMS, form.fraWMS->lblStatusWMS, clipboard->lblStatusWMP,
                           form.fraLMC->lblStatusLMC, form.fraWMC->lblStatusWMC}) {
        SCOPED_TRACE(status->objectName().toStdString());
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(status);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), QAccessible::StatusBar);
        status->clear();
        // Empty, it is a status line, not its panel's title.
        EXPECT_EQ(face->text(QAccessible::Name), "Status");
        EXPECT_TRUE(status->accessibleName().isEmpty());
        status->setText("Stopped.");
        EXPECT_EQ(face->text(QAccessible::Name), "Stopped.");
    }
}
