// libFuzzer target: the FLS reader and the analysis behind `dovrex-cli show`. Each input is
// written to a file and read as every expected type, then analysed as the Main panel does,
// with every report listed, so memory faults and undefined behaviour anywhere on that path
// surface under the sanitizers.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "base/AppState.h"
#include "base/Host.h"
#include "fls/FlsFile.h"
#include "fls/FlsRowRules.h"
#include "fls/MainPanelCore.h"
#include "fls/MainPanelModel.h"
#include "fls/MainWindowLink.h"
#include "fls/ShowReport.h"

namespace {
// Answers the file dialog with the input's path; says nothing, so that the run spends its time
// on the code under test rather than on printing the refusals.
class QuietHost : public Host {
public:
    explicit QuietHost(std::string path) : m_path(std::move(path)) {}
    void ShowMessage(const std::string&) override {}
    bool AskYesNo(const std::string&, DefaultAnswer) override { return false; }
    FileDialogResult PickFileDialog(FileDialogMode, const std::string&) override { return {m_path, 0}; }
    std::string PickFolderDialog(const std::string&) override { return {}; }
    ViewerOutcome ViewInEditor(const std::string&) override { return {}; }
    bool OpenWebPage(const std::string&) override { return false; }
    void Beep() override {}
    std::string ClipboardText() override { return {}; }
    void WhenNoDialogOpen(std::function<void()> work) override { work(); }

private:
    std::string m_path;
};

class FuzzWindow : public MainWindowLink {
public:
    bool MainPanelVisible() const override { return true; }
    void ShowActionPanel(int) override {}
    void DisableScanViewButtons() override {}
};

// One file for the whole run, rewritten for every input.
const std::string& InputPath() {
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        std::string pattern = std::string(folder != nullptr ? folder : "/tmp") + "/dovrex-fuzz-XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd >= 0)
            close(fd);
        return pattern;
    }();
    return path;
}

bool WriteInput(const std::uint8_t* data, std::size_t size) {
    const int fd = open(InputPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    return done == size;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!WriteInput(data, size))
        return 0;
    const std::string& path = InputPath();
    for (const ExpectedFlsType expected :
         {kAnyType, kTypedFile, ExpectedFlsType::Exactly(1), ExpectedFlsType::Exactly(2),
          ExpectedFlsType::Exactly(3), ExpectedFlsType::Exactly(4)}) {
        FlsTable table;
        const FlsResult read = ReadFls(table, path, 0, expected);
        // A failure always says why; a success fills exactly the rows it counts.
        if (!read && read.Error().cause.empty())
            std::abort();
        if (read && table.Item.size() < static_cast<std::size_t>(*read))
            std::abort();
    }

    AppState state;
    QuietHost host(path);
    FuzzWindow window;
    MainPanelModel model;
    MainPanelCore core(state, host, model, window);
    core.Browse();
    if (model.IntegrityState() == Integrity::SeemsOk) {
        for (const ReportKind kind : {ReportKind::Differences, ReportKind::Errors, ReportKind::Comments,
                                      ReportKind::ZeroSizes, ReportKind::ForcedErrors})
            ReportRows(kind, state.table, model.RowCount);
        // The writer and the reader again on what the analysis read.
        const std::string copy = path + ".copy";
        if (WriteFls(state.table, model.RowCount, copy, true)) {
            FlsTable back;
            (void)ReadFls(back, copy, 0, kAnyType);
        }
    }
    return 0;
}
