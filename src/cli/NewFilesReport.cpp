#include "cli/NewFilesReport.h"

#include <cstdio>

#include "base/PlainText.h"
#include "cli/EscapedPath.h"
#include "cli/LeftOutLine.h"
#include "cli/StandardOutput.h"
#include "cli/StopOnSignal.h"
#include "local/FindNewFiles.h"

namespace {
constexpr const char* kName = "dovrex-cli scan: ";
}

int ReportNewFiles(const AppState& state, const LocalScanResult& scan, const std::string& folder,
                   FindingWriter& writer, bool quiet) {
    const std::string shown = WithTrailingSlash(folder);
    NewFilesResult found;
    {
        StopToken stop;
        StopOnSignal onSignal(stop);
        found = FindNewFiles(
            state.table, scan.rows, scan.baseFolder, shown, state.FlsPath,
            [&](const std::string& path) { writer.Write(NewFileFinding(path)); },
            RunContext{nullptr, &stop, nullptr});
    }
    FlushStandardOutput();
    if (found.outcome == NewFilesOutcome::Stopped) {
        std::fprintf(stderr, "%sstopped while looking for new files; the scan's log and FLS are written\n",
                     kName);
        return -1;
    }
    if (!quiet && !writer.Json()) {
        std::printf("%s\n", NewFilesLine(found.newFiles, PrintablePath(shown), found.newFiles).c_str());
        FlushStandardOutput();
    }
    // What was below an unreadable folder went unseen, and the status tells of it.
    for (const LeftOutEntry& entry : found.leftOut)
        writer.WriteLeftOut(LeftOutFinding(entry), kName);
    return found.newFiles > 0 || HasUnreadableFolder(found) ? 1 : 0;
}
