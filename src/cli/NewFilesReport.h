#pragma once

#include <string>

#include "base/AppState.h"
#include "cli/FindingWriter.h"
#include "local/LocalScan.h"

// After a finished local scan: the files below folder that no row of the scanned table names,
// each as a finding "new" as the walk finds them, then (in text, unless quiet) the line that
// names how many ("2 new files found below FOLDER.", "No new files found below FOLDER."). A
// file whose name no row can hold is new too; every entry the walk left out (a folder that
// cannot be read, a dangling link...) is named as `new` names them. Writes nothing to disk.
// Returns 1 when new files were found or a folder could not be read, 0 when neither, or -1 when
// the walk was stopped or refused (told on standard error).
int ReportNewFiles(const AppState& state, const LocalScanResult& scan, const std::string& folder,
                   FindingWriter& writer, bool quiet);
