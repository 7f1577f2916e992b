/*
 * Tests how a scan ends. The table-driven test builds each scenario in a temporary folder and runs
 * ScanEnding::Finish over it. A scripted host answers the save question, and a recorder collects
 * messages, statuses and running flags. The test then checks the outcome, the error, which of the
 * log and the FLS were written, and the last message. Other tests pin the question and error
 * texts, how a stop is reported around Reset, when a scan may write over the scanned file, and
 * that keeping the list drops the question.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fls/FlsFile.h"
#include "fls/ScanEnding.h"
#include "support/ScriptedHost.h"
#include "support/TempDir.h"

namespace {

// Keeps every callback in arrival order, so a case can check the last message, the single status
// and that running was switched off exactly once.
struct EndRecorder : ScanEndSink {
    std::vector<std::string> messages;
    std::vector<std::string> statuses;
    std::vector<bool> running;
    void OnMessage(const std::string& text) override { messages.push_back(text); }
    void OnStatus(const std::string& status) override { statuses.push_back(status); }
    void OnRunning(bool on) override { running.push_back(on); }
};

// How the scanned file relates to the log the scan has just written.
enum class Scanned { OwnFile, LogByName, LogByOtherName, LogThroughSymlink, LogThroughHardLink };

constexpr const char* kFls = "\"Type\",4\r\n\"http://h/a\",\"1\",\"1\"\r\n";
constexpr const char* kRewritten = "\"Type\",4\r\n\"http://h/a\",\"9\",\"1\"\r\n";

TEST(ScanEnding, OutcomeQuestionAndSaveDecision) {
    struct Case {
        const char* name;
        ScannedItems items = ScannedItems::Files;
        int errors = 0;  // of 100 rows
        bool ask = true;
        int answer = -1;  // -1 no question expected, 0 No, 1 Yes
        bool quick = false;
        Scanned scanned = Scanned::OwnFile;
        bool changed = true;
        bool logFails = false;
        bool stop = false;  // a stop is seen after the question
        bool flsUnwritable = false;
        ScanOutcome outcome = ScanOutcome::Done;
        ScanError error = ScanError::None;
        std::string last;  // the last message; %f the FLS, %l the log
    };
    // With 100 rows, 51 errors asks the question and 50 does not, so only a share above half
    // triggers it.
    const Case cases[] = {
        {.name = "changed: rewritten", .last = "Output file %f has been changed!"},
        {.name = "unchanged", .changed = false, .last = kNoChangesMessage},
        {.name = "quick check", .quick = true, .last = kQuickModeMessage},
        {.name = "the log by its name", .scanned = Scanned::LogByName, .last = kScannedLogMessage},
        {.name = "the log by another name", .scanned = Scanned::LogByOtherName, .last = kScannedLogMessage},
        {.name = "the log through a link", .scanned = Scanned::LogThroughSymlink, .last = kScannedLogMessage},
        {.name = "the log, hard-linked", .scanned = Scanned::LogThroughHardLink, .last = kScannedLogMessage},
        {.name = "51% files, No",
         .errors = 51,
         .answer = 0,
         .outcome = ScanOutcome::Canceled,
         .last = kSaveCanceledMessage},
        {.name = "51% links, No",
         .items = ScannedItems::Links,
         .errors = 51,
         .answer = 0,
         .outcome = ScanOutcome::Canceled,
         .last = kSaveCanceledMessage},
        {.name = "51%, Yes", .errors = 51, .answer = 1, .last = "Output file %f has been changed!"},
        {.name = "50%: no question", .errors = 50, .last = "Output file %f has been changed!"},
        {.name = "51%, not to be asked",
         .errors = 51,
         .ask = false,
         .last = "Output file %f has been changed!"},
        {.name = "stopped after the question",
         .stop = true,
         .outcome = ScanOutcome::Stopped,
         .last = "Stopped."},
        {.name = "log not written",
         .logFails = true,
         .outcome = ScanOutcome::Error,
         .error = ScanError::LogNotWritten,
         .last = "Error!"},
        {.name = "FLS not rewritten",
         .flsUnwritable = true,
         .outcome = ScanOutcome::Error,
         .error = ScanError::FlsNotRewritten,
         .last = "Error!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string log = dir.Write("work/Dovrex_lastscan.log", "previous log");
        std::string fls = dir.Write("list.fls", kFls);
        std::string checked = fls;
        // Each variant passes a different path for the same log file: "work/./", a symlink or a
        // hard link. All must end with kScannedLogMessage, so the ending has to recognise the log
        // by more than its spelling.
        switch (c.scanned) {
            case Scanned::OwnFile:
                break;
            case Scanned::LogByName:
                fls = checked = log;
                break;
            case Scanned::LogByOtherName:
                fls = checked = dir.File("work/./Dovrex_lastscan.log");
                break;
            case Scanned::LogThroughSymlink:
                fls = checked = dir.File("link.fls");
                std::filesystem::create_symlink(log, fls);
                break;
            case Scanned::LogThroughHardLink:
                fls = checked = dir.File("hard.fls");
                std::filesystem::create_hard_link(log, fls);
                break;
        }
        // A non-empty directory stands where the list should be, so rewriting it fails.
        if (c.flsUnwritable) {
            fls = checked = dir.File("folder.fls");
            std::filesystem::create_directories(fls + "/inside");
        }
        FlsTable table;
        // The table always comes from list.fls, even when the scanned path points elsewhere.
        // Setting row 0's OldSize to "9" gives a rewrite something new to write.
        ASSERT_TRUE(ReadFls(table, dir.File("list.fls"), 0, kAnyType));
        table.OldSize.Set(0, "9");

        ScriptedHost host;
        if (c.answer >= 0)
            host.QueueAnswer(c.answer == 1);
        EndRecorder sink;
        ScanEnding ending(sink, host, c.items);
        ScanFinish finish;
        finish.rows = 100;
        finish.errorCount = c.errors;
        finish.askBeforeSaving = c.ask;
        finish.save = {c.quick, checked, fls, log};
        finish.table = &table;
        finish.changed = [&c] { return c.changed; };
        finish.stopSeen = [&c] { return c.stop; };
        finish.writeLog = [&](AtomicFileWriter& writer, std::string& why, int& logged) {
            if (c.logFails) {
                why = "the disk is full";
                return false;
            }
            if (!writer.Open() || !writer.Write("new log")) {
                why = writer.Problem();
                return false;
            }
            logged = 2;
            return true;
        };
        ScanEndResult result;
        ending.Finish(result, finish);

        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.error, c.error);
        // Yes saves a scan that mostly failed: the question starts on No.
        EXPECT_EQ(host.QuestionDefaults(),
                  std::vector<DefaultAnswer>(c.answer >= 0 ? 1 : 0, DefaultAnswer::No));
        // Only the first "%f" is replaced, by the path given as the FLS; in the link cases that is
        // the link's own path.
        std::string last = c.last;
        if (const auto at = last.find("%f"); at != std::string::npos)
            last.replace(at, 2, fls);
        ASSERT_FALSE(sink.messages.empty());
        EXPECT_EQ(sink.messages.back(), last);
        EXPECT_EQ(sink.running, std::vector<bool>{false});
        // Files and links get different question texts; the threshold is the same for both.
        const std::vector<std::string> question =
            c.items == ScannedItems::Files ? std::vector<std::string>{ManyErrorsQuestion(c.errors)}
                                           : std::vector<std::string>{ManyLinkErrorsQuestion(c.errors)};
        EXPECT_EQ(host.Texts("question"), c.answer >= 0 ? question : std::vector<std::string>{});
        EXPECT_TRUE(host.Drained());

        // Only a full save of the list itself, with changed data, rewrites the FLS. A quick check
        // or a scan of the log writes the log alone.
        const bool saved = c.outcome == ScanOutcome::Done;
        const bool rewritten = saved && !c.quick && c.scanned == Scanned::OwnFile && c.changed;
        // Both files or neither: a list that cannot be rewritten leaves the log as it was.
        EXPECT_EQ(result.logWritten, saved);
        EXPECT_EQ(result.flsRewritten, rewritten);
        // A save counts as begun when it finished or when either write failed. A canceled or
        // stopped ending never begins one.
        EXPECT_EQ(result.SaveBegan(), saved || c.logFails || c.flsUnwritable);
        EXPECT_EQ(TempDir::Read(log), result.logWritten ? "new log" : "previous log");
        if (c.scanned == Scanned::OwnFile && !c.flsUnwritable) {
            EXPECT_EQ(TempDir::Read(fls), rewritten ? kRewritten : kFls);
        }
        if (result.logWritten) {
            EXPECT_EQ(sink.messages.front(), "Created log file: " + log + " with 2 records.\r\n");
        }
        // An error leaves exactly two messages: the cause, then "Error!".
        if (c.outcome == ScanOutcome::Error) {
            // The cause on the line before the message.
            ASSERT_EQ(sink.messages.size(), 2u);
            // A log failure shows the callback's own reason; an FLS failure shows result.problem,
            // which must not be empty.
            const std::string cause = sink.messages[sink.messages.size() - 2];
            EXPECT_EQ(cause, c.logFails ? "Cannot write the log " + log + ": the disk is full"
                                        : "Cannot rewrite " + fls + ": " + result.problem);
            EXPECT_FALSE(result.problem.empty());
            EXPECT_EQ(result.errorMessage, "Error!");
            EXPECT_EQ(sink.statuses, std::vector<std::string>{"Error!"});
        } else {
            // Each outcome other than Error sets exactly one status, named after the outcome.
            const char* status = c.outcome == ScanOutcome::Done       ? "Done."
                                 : c.outcome == ScanOutcome::Canceled ? "Canceled."
                                                                      : "Stopped.";
            EXPECT_EQ(sink.statuses, std::vector<std::string>{status});
        }
    }
}

TEST(ScanEnding, QuestionTextsAndErrorTexts) {
    EXPECT_EQ(ManyErrorsQuestion(73),
              "73% of scanned files had the file errors. Are you sure you want to save the resulting FLS "
              "file and log?");
    EXPECT_EQ(ManyLinkErrorsQuestion(51),
              "51% of scanned links had the link errors. Are you sure you want to save the resulting FLS "
              "file and log?");
    EXPECT_EQ(ScanErrorText(ScanError::WrongType), "Wrong type!");
    EXPECT_EQ(ScanErrorText(ScanError::NoData), "No data in file!");
    // Every other error kind shares the generic "Error!" text.
    for (const ScanError e : {ScanError::NoFile, ScanError::Unreadable, ScanError::NoBaseFolder,
                              ScanError::LogNotWritten, ScanError::FlsNotRewritten, ScanError::Unexpected})
        EXPECT_EQ(ScanErrorText(e), "Error!");
}

TEST(ScanEnding, AStopIsReportedOnceUntilTheNextScan) {
    EndRecorder sink;
    ScriptedHost host;
    ScanEnding ending(sink, host, ScannedItems::Files);
    ScanEndResult result;
    // ReportStopped has already shown "Stopped.", so the following Stopped sets the outcome
    // without adding a second message.
    ending.ReportStopped();
    ending.Stopped(result);
    EXPECT_EQ(result.outcome, ScanOutcome::Stopped);
    EXPECT_EQ(sink.messages, std::vector<std::string>{"Stopped."});
    // Reset clears that, so the next Stopped reports again, and two statuses are recorded.
    ending.Reset();
    ending.Stopped(result);
    EXPECT_EQ(sink.statuses, (std::vector<std::string>{"Stopped.", "Stopped."}));
}

}  // namespace

TEST(ScanEndingTest, AScanHoldsTheListWhenItMayWriteOverIt) {
    struct Case {
        bool quick, keepFls, logIsScannedFile, writes;
    };
    // The scanned file is written when the list is rewritten, or when a quick check's log is that
    // file. A check that keeps the list writes neither.
    const Case cases[] = {
        {false, false, false, true},  // the list rewritten with the fresh values
        {true, false, false, false},  // a quick check writes the log alone
        {true, false, true, true},    // ... which here is the scanned file
        {false, true, false, false},  // a check keeps the list
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScanMayWriteScannedFile(c.quick, c.keepFls, c.logIsScannedFile), c.writes)
            << c.quick << c.keepFls << c.logIsScannedFile;
}

// A check keeps the list whatever it finds: however many rows failed, there is no save to confirm.
TEST(ScanEnding, ACheckIsNeverAskedAboutManyErrors) {
    EndRecorder sink;
    ScriptedHost host;
    // One sink and host serve both item kinds; each gets a fresh ScanEnding.
    for (const ScannedItems items : {ScannedItems::Files, ScannedItems::Links}) {
        ScanEnding ending(sink, host, items);
        ScanFinish finish;
        finish.rows = 4;
        finish.errorCount = 4;
        // 4 failures out of 4 rows is past the threshold, so a question is returned for both item
        // kinds until keepFls is set.
        EXPECT_TRUE(ending.SaveQuestion(finish).has_value());
        finish.save.keepFls = true;
        EXPECT_FALSE(ending.SaveQuestion(finish).has_value());
    }
}
