/*
 * Runs the main panel's four edit commands (Swap, RemoveDuplicates, RemoveErrorRows and AddFls)
 * against real FLS files in a temporary folder, through MainPanelFixture. Each test writes a list
 * with Write, loads it with Load, runs one command through Run, and then checks several things:
 * the file's exact bytes, the model's status text, the panel facts, the host's recorded dialogs
 * and the beep count. The failure tests cover a lock held by another process, a read-only file, a
 * busy state, a vanished file or folder, and a cancelled question or dialog. In each of these
 * cases the list must stay byte-for-byte as it was, and the settings rows at the top must survive
 * every rewrite.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "fls/EditCommands.h"
#include "fls/FlsFile.h"
#include "fls/MainPanelFixture.h"
#include "support/ForeignListLock.h"

namespace {

class EditCommandsTest : public MainPanelFixture {
protected:
    // commands.Run takes the command's integer value, so the MainCommand enumerators must line up
    // with the indices it dispatches on.
    void Run(MainCommand command) { commands.Run(static_cast<int>(command)); }
};

// These two 32-character fillers go into the extra columns of type-2 rows; the letters differ so a
// swapped pair shows in the file text.
const std::string kD1(32, 'A');
const std::string kD2(32, 'B');

// --- Swap ---

TEST_F(EditCommandsTest, SwapExchangesTheColumnsAndTwiceGivesTheFileBack) {
    // The '#' row is rewritten like any other row: the expected text shows its two values swapped
    // as well.
    const std::string path = Write("w.fls", 1, {{"h/a", "100", "90"}, {"#h/b", "1", "2"}});
    // The bytes are captured before Load, so swapping twice is checked against the exact original
    // text, including line endings.
    const std::string original = TempDir::Read(path);
    ASSERT_TRUE(Load(path));
    Run(MainCommand::Swap);
    EXPECT_EQ(TempDir::Read(path), FlsText(1, {{"h/a", "90", "100"}, {"#h/b", "2", "1"}}));
    EXPECT_EQ(model.Status(), "Swapping done.");
    EXPECT_EQ(model.IntegrityState(), Integrity::SeemsOk);
    // The recording window counts how often the view buttons were disabled; one swap must do it
    // exactly once.
    EXPECT_EQ(window.viewButtonsDisabled, 1);
    Run(MainCommand::Swap);
    EXPECT_EQ(TempDir::Read(path), original);
    EXPECT_EQ(Beeps(), 0);
}

TEST_F(EditCommandsTest, SwapOnALocalFileExchangesBothPairs) {
    // A type-2 row carries two value pairs; Swap exchanges both, columns 2↔3 and 4↔5.
    const std::string path = Write("w.fls", 2, {{"/a", "1", "2", kD1, kD2}});
    ASSERT_TRUE(Load(path));
    Run(MainCommand::Swap);
    EXPECT_EQ(TempDir::Read(path), FlsText(2, {{"/a", "2", "1", kD2, kD1}}));
}

// --- Another process writing the list ---

TEST_F(EditCommandsTest, AListAnotherProcessHoldsIsNotRewrittenAndTheBoxNamesTheProcess) {
    // The error row and the repeated item give every command something to change, so an unchanged
    // file proves the command was blocked.
    const std::string path = Write("w.fls", 1, {{"h/a", "100", "ERROR"}, {"h/a", "1", "1"}});
    const std::string before = TempDir::Read(path);
    ASSERT_TRUE(Load(path));
    // The holder takes the list's lock from another process, and its pid must appear in the
    // refusal text.
    ForeignListLock holder(path);
    ASSERT_GT(holder.Pid(), 0);
    const std::string inUse = path + " is in use by process " + std::to_string(holder.Pid()) +
                              ": another scan or command is writing it. Try again when it has finished.";
    // No file is queued for AddFls, yet it still gets the in-use message, so the lock refusal
    // comes before the file dialog.
    for (MainCommand command : {MainCommand::Swap, MainCommand::RemoveDuplicates,
                                MainCommand::RemoveErrorRows, MainCommand::AddFls}) {
        // RemoveErrorRows asks first, so a yes is queued to let it reach the lock check; two rows
        // are too few for the duplicates question.
        if (command == MainCommand::RemoveErrorRows)
            host.QueueAnswer(true);
        Run(command);
        EXPECT_EQ(host.Texts("message").back(), inUse);
        EXPECT_EQ(model.Status(), "Error!");
        EXPECT_EQ(TempDir::Read(path), before);
    }
    // Exactly one message per command: four refusals and nothing else.
    EXPECT_EQ(host.Count("message"), 4);
    // Once the holder is killed, Swap succeeds and no lock file is left behind beside the list.
    holder.Kill();
    Run(MainCommand::Swap);
    EXPECT_EQ(model.Status(), "Swapping done.");
    EXPECT_FALSE(std::filesystem::exists(path + ".lock"));
}

// --- Remove the duplicates ---

TEST_F(EditCommandsTest, RemovingDuplicatesKeepsTheFirstOccurrence) {
    const std::string path = Write("d.fls", 4,
                                   {{"http://h/a", "1", "1"},
                                    {"http://h/A", "2", "2"},
                                    {"http://h/a", "3", "3"},
                                    {"#c", "4", "4"},
                                    {"http://h/a", "5", "5"},
                                    {"#c", "6", "6"}});
    ASSERT_TRUE(Load(path));
    EXPECT_EQ(Fact(MainFact::Duplicates), "3");
    Run(MainCommand::RemoveDuplicates);
    EXPECT_EQ(TempDir::Read(path),
              FlsText(4, {{"http://h/a", "1", "1"}, {"http://h/A", "2", "2"}, {"#c", "4", "4"}}));
    EXPECT_EQ(model.Status(), "Duplicates have been removed.");
    EXPECT_EQ(Fact(MainFact::Duplicates), "0 (3 removed)");
    EXPECT_EQ(Fact(MainFact::Rows), "3");
    EXPECT_EQ(Beeps(), 0);
}

TEST_F(EditCommandsTest, NoDuplicatesBeepsAndLeavesTheFileUntouched) {
    const std::string path = Write("d.fls", 1, {{"h/a", "1", "1"}, {"h/b", "1", "1"}});
    ASSERT_TRUE(Load(path));
    // The write time is kept as well, to show the file was not rewritten at all rather than
    // rewritten with equal bytes.
    const auto written = std::filesystem::last_write_time(path);
    const std::string before = TempDir::Read(path);
    Run(MainCommand::RemoveDuplicates);
    EXPECT_EQ(model.Status(), "No duplicates!");
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(TempDir::Read(path), before);
    EXPECT_EQ(std::filesystem::last_write_time(path), written);
    // Even with nothing removed, the fact is refreshed to the "N (M removed)" form.
    EXPECT_EQ(Fact(MainFact::Duplicates), "0 (0 removed)");
}

// With 999 rows there is no question; the second half crosses to 1000 rows, and then the
// confirmation is asked.
TEST_F(EditCommandsTest, TheDuplicatesQuestionComesAbove999Rows) {
    std::vector<FlsRow> rows = NumberedWebRows(999);
    ASSERT_TRUE(Load(Write("999.fls", 1, rows)));
    Run(MainCommand::RemoveDuplicates);
    EXPECT_EQ(host.Count("question"), 0);
    EXPECT_EQ(model.Status(), "No duplicates!");

    // This extra row repeats an item already in the numbered rows, so it adds exactly one
    // duplicate; 1000 rows drop to 999.
    rows.push_back({"host/f5", "9", "9"});
    const std::string path = Write("1000.fls", 1, rows);
    ASSERT_TRUE(Load(path));
    host.QueueAnswer(true);
    Run(MainCommand::RemoveDuplicates);
    EXPECT_EQ(host.Texts("question"), std::vector<std::string>{kAskRemoveDuplicates});
    EXPECT_EQ(Fact(MainFact::Duplicates), "0 (1 removed)");
    EXPECT_EQ(Fact(MainFact::Rows), "999");
}

// After removal 1005 rows remain, and at that size the Duplicates fact shows a hint instead of a
// count, with the removed note appended.
TEST_F(EditCommandsTest, AboveTheCountLimitTheNoteFollowsTheHint) {
    std::vector<FlsRow> rows = NumberedWebRows(1005);
    rows.push_back({"host/f1", "9", "9"});
    const std::string path = Write("big.fls", 1, rows);
    ASSERT_TRUE(Load(path));
    host.QueueAnswer(true);
    Run(MainCommand::RemoveDuplicates);
    EXPECT_EQ(Fact(MainFact::Duplicates), "use command to remove (1 removed)");
    EXPECT_EQ(Fact(MainFact::Rows), "1005");
}

TEST_F(EditCommandsTest, AnsweringNoCancelsWithoutChanges) {
    // 1001 rows make RemoveDuplicates ask, and the ERROR row makes RemoveErrorRows ask, so both
    // reach their questions.
    std::vector<FlsRow> rows = NumberedWebRows(1000);
    rows.push_back({"host/f0", "ERROR", "1"});
    const std::string path = Write("c.fls", 1, rows);
    ASSERT_TRUE(Load(path));
    const std::string before = TempDir::Read(path);
    const std::string duplicates = Fact(MainFact::Duplicates);
    // The count of control changes is saved to prove that a cancel neither disables nor re-enables
    // the controls.
    const int controlChanges = static_cast<int>(observer.controls.size());
    for (MainCommand command : {MainCommand::RemoveDuplicates, MainCommand::RemoveErrorRows}) {
        host.QueueAnswer(false);
        Run(command);
        EXPECT_EQ(model.Status(), "Canceled.");
        EXPECT_EQ(TempDir::Read(path), before);
        EXPECT_EQ(Fact(MainFact::Duplicates), duplicates);
        EXPECT_EQ(Fact(MainFact::Errors), "1");
    }
    // Each command asked once, in loop order, and each answer "No" left the Errors and Duplicates
    // facts unchanged.
    EXPECT_EQ(host.Texts("question"), (std::vector<std::string>{kAskRemoveDuplicates, kAskRemoveErrorRows}));
    // Both remove rows: a stray Enter must pick the answer that keeps them.
    EXPECT_EQ(host.QuestionDefaults(), (std::vector<DefaultAnswer>{DefaultAnswer::No, DefaultAnswer::No}));
    EXPECT_EQ(static_cast<int>(observer.controls.size()), controlChanges);
    EXPECT_EQ(Beeps(), 0);
}

// --- Add the FLS file ---

TEST_F(EditCommandsTest, AddingAppendsTheSecondFileAndNotesIt) {
    // The second file repeats "/a" with other values; AddFls appends every row as it is, without
    // merging or removing duplicates.
    const std::string first = Write(
        "first.fls", 2, {{"/a", "1", "1", kD1, kD1}, {"/b", "2", "2", kD1, kD1}, {"/c", "3", "3", kD1, kD1}});
    const std::string second =
        Write("second.fls", 2, {{"/a", "9", "9", kD2, kD2}, {"/d", "4", "4", kD1, kD1}});
    const std::string secondBefore = TempDir::Read(second);
    ASSERT_TRUE(Load(first));
    // The queued path answers the next file dialog the command opens.
    host.QueueFile(second);
    Run(MainCommand::AddFls);
    EXPECT_EQ(host.Texts("file").back(), "Enter the file name of the second FLS file that will be added");
    EXPECT_EQ(TempDir::Read(first), FlsText(2, {{"/a", "1", "1", kD1, kD1},
                                                {"/b", "2", "2", kD1, kD1},
                                                {"/c", "3", "3", kD1, kD1},
                                                {"/a", "9", "9", kD2, kD2},
                                                {"/d", "4", "4", kD1, kD1}}));
    EXPECT_EQ(TempDir::Read(second), secondBefore);
    EXPECT_EQ(Fact(MainFact::Rows), "5 (2 added)");
    EXPECT_EQ(Fact(MainFact::FileName), "first.fls");
    EXPECT_EQ(model.Status(), "FLS has been added.");
    // After adding, the checked path still names the first file, which is the one rewritten.
    EXPECT_EQ(state.CheckedFlsPath, first);
}

TEST_F(EditCommandsTest, AddingALogDropsItsAnnotationRows) {
    const std::string first = Write("first.fls", 1, {{"h/a", "1", "1"}});
    // The "#Link errors" row with '#' values is dropped when added, while the ERROR row is added
    // like any other.
    const std::string log = Write("log.fls", 1, {{"#Link errors:1 from 1", "#", "#"}, {"h/b", "ERROR", "1"}});
    ASSERT_TRUE(Load(first));
    host.QueueFile(log);
    Run(MainCommand::AddFls);
    EXPECT_EQ(TempDir::Read(first), FlsText(1, {{"h/a", "1", "1"}, {"h/b", "ERROR", "1"}}));
    EXPECT_EQ(Fact(MainFact::Rows), "2 (1 added)");
}

TEST_F(EditCommandsTest, AddingAnotherTypeIsRefused) {
    const std::string first = Write("first.fls", 1, {{"h/a", "1", "1"}});
    const std::string before = TempDir::Read(first);
    ASSERT_TRUE(Load(first));
    // Type 4 against type 1: the mismatch beeps and nothing is written.
    host.QueueFile(Write("second.fls", 4, {{"http://h/b", "1", "1"}}));
    Run(MainCommand::AddFls);
    EXPECT_EQ(model.Status(), "FLSs aren't of the same type!");
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(TempDir::Read(first), before);
    EXPECT_EQ(Fact(MainFact::Rows), "1");
    // Picking the second file leaves the first file's facts on the panel.
    EXPECT_EQ(Fact(MainFact::FileName), "first.fls");
}

TEST_F(EditCommandsTest, CancellingOrAnUnreadableSecondFileIsAnError) {
    const std::string first = Write("first.fls", 4, {{"http://h/a", "1", "1"}});
    const std::string before = TempDir::Read(first);
    ASSERT_TRUE(Load(first));
    // An empty path stands for a dialog the user cancelled.
    host.QueueFile("");
    Run(MainCommand::AddFls);
    EXPECT_EQ(model.Status(), "Error!");
    // The data row has only two fields, fewer than a type-4 row carries, so reading the second
    // file fails.
    host.QueueFile(dir.Write("broken.fls", "\"Type\",4\r\n\"http://h/b\",\"1\"\r\n"));
    Run(MainCommand::AddFls);
    EXPECT_EQ(model.Status(), "Error!");
    // One beep for each failure: the cancel and the unreadable file.
    EXPECT_EQ(Beeps(), 2);
    EXPECT_EQ(TempDir::Read(first), before);
}

// --- Remove the rows with errors ---

TEST_F(EditCommandsTest, RemovingErrorRowsUsesTheTypesErrorColumn) {
    // For type 2 the error column is the fourth: "/keep" has ERROR only in the second column and
    // stays. "/gone" and "#/comment" are both removed, but the Errors fact counts only 1 because
    // the comment row is not counted.
    const std::string path = Write("e.fls", 2,
                                   {{"/keep", "ERROR", "1", kD1, kD1},
                                    {"/gone", "1", "1", "ERROR", kD1},
                                    {"#/comment", "1", "1", "ERROR", kD1},
                                    {"/ok", "1", "1", kD1, kD1}});
    ASSERT_TRUE(Load(path));
    EXPECT_EQ(Fact(MainFact::Errors), "1");
    host.QueueAnswer(true);
    Run(MainCommand::RemoveErrorRows);
    EXPECT_EQ(host.Texts("question"), std::vector<std::string>{kAskRemoveErrorRows});
    EXPECT_EQ(TempDir::Read(path),
              FlsText(2, {{"/keep", "ERROR", "1", kD1, kD1}, {"/ok", "1", "1", kD1, kD1}}));
    EXPECT_EQ(model.Status(), "Error rows have been removed.");
    // The comment row went too, so the note can exceed the count shown before.
    EXPECT_EQ(Fact(MainFact::Errors), "0 (2 removed)");
}

TEST_F(EditCommandsTest, NoErrorRowsBeepsAndLeavesTheFile) {
    // A value that merely contains ERROR does not make an error row, so nothing is removed and the
    // command beeps.
    const std::string path = Write("e.fls", 4, {{"http://h/a", "FORCED-ERROR", "1"}});
    const std::string before = TempDir::Read(path);
    ASSERT_TRUE(Load(path));
    host.QueueAnswer(true);
    Run(MainCommand::RemoveErrorRows);
    EXPECT_EQ(model.Status(), "No records with errors!");
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(TempDir::Read(path), before);
    EXPECT_EQ(Fact(MainFact::Errors), "0 (0 removed)");
}

// --- Shared failure paths ---

TEST_F(EditCommandsTest, ALongFileIsRewrittenWithEveryRow) {
    // 60001 rows must all survive the rewrite; two swaps give back the original bytes with no
    // message raised.
    const std::string path = Write("long.fls", 1, NumberedWebRows(60001));
    const std::string before = TempDir::Read(path);
    ASSERT_TRUE(Load(path));
    Run(MainCommand::Swap);
    EXPECT_EQ(model.Status(), "Swapping done.");
    EXPECT_EQ(Fact(MainFact::Rows), "60001");
    Run(MainCommand::Swap);
    EXPECT_EQ(TempDir::Read(path), before);
    EXPECT_TRUE(host.Texts("message").empty());
}

TEST_F(EditCommandsTest, AFailedWriteSaysWhy) {
    const std::string path = Write("ro.fls", 4, {{"http://h/a", "1", "2"}});
    const std::string before = TempDir::Read(path);
    ASSERT_TRUE(Load(path));
    // With the file made read-only, the failure message gives the reason and the bytes stay
    // untouched.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    Run(MainCommand::Swap);
    EXPECT_EQ(model.Status(), "Error!");
    EXPECT_EQ(host.Texts("message"),
              std::vector<std::string>{"Cannot write " + path + ": the file is read-only"});
    EXPECT_EQ(TempDir::Read(path), before);
}

TEST_F(EditCommandsTest, EveryEditIsRefusedWhileBusy) {
    const std::string path = Write("b.fls", 4, {{"http://h/a", "ERROR", "1"}, {"http://h/a", "1", "1"}});
    const std::string before = TempDir::Read(path);
    ASSERT_TRUE(Load(path));
    // Marking a web scan as running makes every edit refuse with one message and one beep each,
    // and with no write.
    state.running = RunningOperation::WebScan;
    const MainCommand edits[] = {MainCommand::Swap, MainCommand::RemoveDuplicates, MainCommand::AddFls,
                                 MainCommand::RemoveErrorRows};
    for (MainCommand command : edits) {
        Run(command);
        EXPECT_EQ(model.Status(), "Error!");
    }
    EXPECT_EQ(host.Count("message"), 4);
    EXPECT_EQ(Beeps(), 4);
    EXPECT_EQ(TempDir::Read(path), before);
}

TEST_F(EditCommandsTest, AFileThatVanishedEndsInErrorWithTheControlsBack) {
    const std::string path = Write("v.fls", 4, {{"http://h/a", "1", "2"}});
    ASSERT_TRUE(Load(path));
    // The list is deleted after loading, so the command finds no file; it must fail without
    // creating one.
    std::filesystem::remove(path);
    Run(MainCommand::Swap);
    EXPECT_EQ(model.Status(), "Error!");
    EXPECT_EQ(Beeps(), 1);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Runs a step when the file dialog opens, between the reload and the write of Add.
class HookedHost : public ScriptedHost {
public:
    // When set, this runs just as the file dialog is asked for, before the scripted answer is
    // returned.
    std::function<void()> onPick;
    // The override runs the hook first and then returns the ScriptedHost answer, so the test can
    // change the disk in the middle of AddFls.
    FileDialogResult PickFileDialog(FileDialogMode mode, const std::string& title) override {
        if (onPick)
            onPick();
        return ScriptedHost::PickFileDialog(mode, title);
    }
};

// The core is built by hand rather than with the fixture so that the host can be a HookedHost.
TEST(EditCommandsWriteTest, AFailedWriteEndsInErrorAndLeavesNoFile) {
    TempDir dir;
    AppState state;
    state.WorkFolder = dir.File("work/");
    HookedHost host;
    MainPanelModel model;
    RecordingWindow window;
    MainPanelCore core(state, host, model, window);
    MainCommands commands(core);
    const std::string first = dir.Write("gone/first.fls", FlsText(1, {{"h/a", "1", "2"}}));
    const std::string second = dir.Write("second.fls", FlsText(1, {{"h/b", "1", "2"}}));
    host.QueueFile(first);
    // Browse takes the queued path and loads the first list as the one to edit.
    core.Browse();
    ASSERT_EQ(model.IntegrityState(), Integrity::SeemsOk);
    // The first file's folder disappears while the user picks the second file.
    host.onPick = [&] { std::filesystem::remove_all(dir.File("gone")); };
    host.QueueFile(second);
    // The hook removes the folder of the first list, so the write after the pick has nowhere to
    // go.
    commands.Run(static_cast<int>(MainCommand::AddFls));
    EXPECT_EQ(model.Status(), "Error!");
    EXPECT_EQ(host.Count("beep"), 1);
    // After the failed write the controls must be enabled again.
    EXPECT_TRUE(model.ControlsEnabled());
    // The failed write neither recreates the removed folder nor changes the second file.
    EXPECT_FALSE(std::filesystem::exists(dir.File("gone")));
    EXPECT_EQ(TempDir::Read(second), FlsText(1, {{"h/b", "1", "2"}}));
}

}  // namespace

namespace {
// --- The list's settings ---

const std::vector<FlsRow> kSettingRows = {{"#dovrex:hidden=yes", "#", "#", "#", "#"},
                                          {"#dovrex:exclude=*.log", "#", "#", "#", "#"},
                                          {"#dovrex:crawl=later", "#", "#", "#", "#"}};

// This puts the settings rows first, where each expected file text below must have them.
std::vector<FlsRow> WithSettings(std::vector<FlsRow> rows) {
    rows.insert(rows.begin(), kSettingRows.begin(), kSettingRows.end());
    return rows;
}

// The list has three data rows after three settings rows, and the Rows fact counts only the data
// rows.
TEST_F(EditCommandsTest, EveryRewriteKeepsTheListsSettingsAndAddingSaysWhoseAreKept) {
    const std::string path = Write(
        "s.fls", 2,
        WithSettings(
            {{"/a", "1", "2", kD1, kD2}, {"/a", "1", "2", kD1, kD2}, {"/gone", "1", "1", "ERROR", kD1}}));
    ASSERT_TRUE(Load(path));
    EXPECT_EQ(Fact(MainFact::Rows), "3");
    // The Rules fact is built from the exclude and hidden settings rows.
    EXPECT_EQ(Fact(MainFact::Rules), "*.log  (hidden files included)");

    Run(MainCommand::Swap);
    // The settings rows come through the swap unchanged, while the ERROR value moves with its
    // pair.
    EXPECT_EQ(TempDir::Read(path), FlsText(2, WithSettings({{"/a", "2", "1", kD2, kD1},
                                                            {"/a", "2", "1", kD2, kD1},
                                                            {"/gone", "1", "1", kD1, "ERROR"}})));
    // After swapping back, RemoveDuplicates drops the second "/a" and RemoveErrorRows drops
    // "/gone", leaving one data row under the settings.
    Run(MainCommand::Swap);
    Run(MainCommand::RemoveDuplicates);
    host.QueueAnswer(true);
    Run(MainCommand::RemoveErrorRows);
    EXPECT_EQ(TempDir::Read(path), FlsText(2, WithSettings({{"/a", "1", "2", kD1, kD2}})));

    // The second list's own settings are not taken, and the status says so.
    const std::string other =
        Write("o.fls", 2, {{"#dovrex:exclude=*.tmp", "#", "#", "#", "#"}, {"/b", "3", "3", kD1, kD1}});
    // The second list brings its own exclude rule, which is not appended; only its data row is,
    // and the status says so.
    host.QueueFile(other);
    Run(MainCommand::AddFls);
    EXPECT_EQ(TempDir::Read(path),
              FlsText(2, WithSettings({{"/a", "1", "2", kD1, kD2}, {"/b", "3", "3", kD1, kD1}})));
    EXPECT_EQ(model.Status(), "FLS has been added; its own rules and hidden choice were not taken.");
    EXPECT_EQ(Fact(MainFact::Rows), "2 (1 added)");

    // The same settings need no word.
    const std::string same = Write("same.fls", 2, WithSettings({{"/c", "3", "3", kD1, kD1}}));
    host.QueueFile(same);
    Run(MainCommand::AddFls);
    EXPECT_EQ(model.Status(), "FLS has been added.");
}
}  // namespace
