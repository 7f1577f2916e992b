/*
 * Checks startup pieces that need no window: the default work folder and its creation, how boolean
 * settings are stored and read back, the joined help texts, the single-instance lock and the event
 * pump's throttle. Each test builds its own objects. The settings test runs inside a CleanSettings
 * scope and the file tests inside a TempDir. The two EventPump tests depend on each pump keeping
 * its own throttle clock.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QTimer>
#include <chrono>
#include <filesystem>

#include "base/HelpTexts.h"
#include "base/Settings.h"
#include "base/WorkFolder.h"
#include "gui/kit/EventPump.h"
#include "gui/window/SingleInstance.h"
#include "support/CleanSettings.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

TEST(WorkFolder, EndsWithCalvenorAndSeparator) {
    const std::string folder = DefaultWorkFolder();
    ASSERT_FALSE(folder.empty());
    // Checked as text: the path ends in one separator and never has a doubled one, so a file name
    // appended to it gives a single-slash path.
    EXPECT_TRUE(folder.ends_with("/Calvenor/")) << folder;
    EXPECT_EQ(folder.find("//"), std::string::npos) << folder;
}

TEST(WorkFolder, EnsureCreatesMissingParentsAndKeepsExistingContent) {
    TempDir dir;
    const std::string work = dir.Path() + "Documents/Calvenor/";
    // The Documents parent does not exist yet, so this call has to create both levels.
    EnsureWorkFolder(work);
    ASSERT_TRUE(fs::is_directory(work));
    dir.Write("Documents/Calvenor/keep.txt", "x");
    // A second call on a folder that already exists must leave the file written in between
    // untouched.
    EnsureWorkFolder(work);
    EXPECT_EQ(TempDir::Read(work + "keep.txt"), "x");
    EnsureWorkFolder("");  // unknown Documents folder: nothing to do, no crash
}

TEST(Settings, DefaultsThenStoredValuesAsZeroOrOne) {
    const CleanSettings clean;
    EXPECT_TRUE(ReadSetting(kSettingHtml, true));
    EXPECT_FALSE(ReadSetting(kSettingWsz, false));

    // True is kept as the string "1" and false as "0", which is what the raw QSettings reads below
    // show.
    WriteSetting(kSettingWsz, true);
    WriteSetting(kSettingHtml, false);
    QSettings raw(QSettings::UserScope, "Dovrex", "Dovrex");
    EXPECT_EQ(raw.value("Settings/chkWSZ").toString(), "1");
    EXPECT_EQ(raw.value("Settings/chkHTM").toString(), "0");
    EXPECT_TRUE(ReadSetting(kSettingWsz, false));
    EXPECT_FALSE(ReadSetting(kSettingHtml, true));

    raw.setValue("Settings/chkHTM", "garbage");  // unreadable value: the default applies
    // sync flushes the raw value before ReadSetting reads it back.
    raw.sync();
    EXPECT_TRUE(ReadSetting(kSettingHtml, true));
}

TEST(HelpTexts, PiecesJoinedWithLineBreaks) {
    // Indexes 0, 1 and 2 give the general, web and local texts, and index 3 gives an empty string.
    const std::string general = HelpText(0);
    EXPECT_NE(general.find("2008"), std::string::npos);
    // The pieces are joined with "\r\n" and the next piece starts with a space, so the search
    // looks for the exact seam rather than each piece alone.
    EXPECT_NE(general.find("run them both. \r\n It is better to do backups"), std::string::npos);
    EXPECT_EQ(general.find("max."), std::string::npos) << "an FLS has no maximum of rows";
    EXPECT_TRUE(general.ends_with("but local mode should work fine."));

    const std::string web = HelpText(1);
    EXPECT_NE(web.find("different approach so the filesizes"), std::string::npos);
    EXPECT_NE(web.find("\r\nFor example:   \""), std::string::npos);
    EXPECT_NE(web.find(".zip\",\"123\",\"123\"\r\n Each web link"), std::string::npos);

    const std::string local = HelpText(2);
    EXPECT_NE(local.find("very large files.  Row structure of FLS:\r\n   <filename>"), std::string::npos);
    EXPECT_NE(local.find("relative path. File change doesn't"), std::string::npos);
    EXPECT_EQ(HelpText(3), "");
}

TEST(SingleInstance, SecondHolderIsRefusedUntilTheFirstEnds) {
    TempDir dir;
    const QString lock = QString::fromStdString(dir.File("dovrex.lock"));
    // The first holder lives on the heap so that reset() can end it in the middle of the test, and
    // that must free the lock.
    auto first = std::make_unique<SingleInstance>(lock);
    ASSERT_TRUE(first->Acquire());
    SingleInstance second(lock);
    EXPECT_FALSE(second.Acquire());
    first.reset();
    // The same second object retries after its refusal, and this time it must succeed.
    EXPECT_TRUE(second.Acquire());
}

TEST(EventPump, RunsWaitingEventsAndReturnsWhenIdle) {
    EventPump pump;
    // A throttle of 0 lets every Yield actually pump events.
    pump.SetThrottleMs(0);
    bool ran = false;
    // A zero-delay timer only queues its callback, so it runs only when some Yield processes
    // events.
    QTimer::singleShot(0, [&] { ran = true; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!ran && std::chrono::steady_clock::now() < deadline)
        pump.Yield();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(pump.Yield());  // nothing waits: must return rather than block
}

TEST(EventPump, SkipsTurnsThatComeSoonerThanTheThrottle) {
    EventPump pump;
    pump.SetThrottleMs(5000);  // long enough that no turn comes due again while the test runs
    int ran = 0;
    QTimer::singleShot(0, [&] { ++ran; });
    // A fresh pump's first Yield runs, even with a long throttle.
    EXPECT_TRUE(pump.Yield());
    EXPECT_EQ(ran, 1);
    QTimer::singleShot(0, [&] { ++ran; });
    EXPECT_FALSE(pump.Yield()) << "a turn right after a pump is skipped";
    // YieldThrice also falls inside the throttle window, so the queued timer still does not run.
    pump.YieldThrice();
    EXPECT_EQ(ran, 1);
    // A pump of its own: two windows' throttles do not share a clock.
    EventPump other;
    other.SetThrottleMs(5000);
    EXPECT_TRUE(other.Yield());
    // The other pump's first turn runs the timer that the first pump skipped, so the count reaches
    // 2.
    EXPECT_EQ(ran, 2);
}
