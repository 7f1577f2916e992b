#pragma once

#include <string>

#include "base/AppState.h"
#include "local/LocalScan.h"

// After a finished local scan: the files below folder that no row of the scanned table names,
// on standard output, one path per line as the walk finds them, then the line that names how
// many ("2 new files found below FOLDER.", "No new files found below FOLDER."). A file whose
// name no row can hold is new too; a folder that cannot be read is named on standard error.
// Writes nothing to disk. Returns 1 when new files were found or a folder could not be read,
// 0 when neither, or -1 when the walk was stopped or refused (told on standard error). Quiet
// leaves out the count.
int ReportNewFiles(const AppState& state, const LocalScanResult& scan, const std::string& folder,
                   bool quiet = false);
