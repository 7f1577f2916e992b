#pragma once

#include <optional>
#include <string>

#include "base/FlsTable.h"
#include "fls/FlsRowRules.h"
#include "fls/MainPanelModel.h"

// `show --json`: with a report, one object per row it lists (kind, path or url, new_size,
// old_size, new_dvxn, old_dvxn); then the summary with the analysis' facts and counts. Returns
// status.
int PrintShowJson(const MainPanelModel& model, const FlsTable& table, std::optional<ReportKind> report,
                  const std::string& fls, int status);
