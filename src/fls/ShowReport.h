#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fls/FlsRowRules.h"

class MainPanelModel;

const char* ReportTitle(ReportKind kind);

// The status that says the report has nothing to show ("No differences!" and the like),
// judged by the counts of the last analysis and the type of the table; nothing when there is.
std::optional<std::string> NothingToShowStatus(ReportKind kind, const MainPanelModel& model, int flsType);

// The rows the report lists, one FLS row line each (normal order, no line end), a link's password
// masked (MaskedUrl); rows with an empty item and rows past the table's limit are left out.
std::vector<std::string> ReportRows(ReportKind kind, const FlsTable& table, int rowCount);

// The whole report text: file facts from the model, title, the rows, "There were N rows.".
// Lines end in CR LF.
std::string ShowReportText(ReportKind kind, const MainPanelModel& model, const FlsTable& table, int rowCount);

// The report file in the working folder; empty without a working folder.
std::string ShowReportPath(const std::string& workFolder);

// The editor runs on its own, so the program cannot know when it has read the report: the
// previous report is deleted when the next one is written and at exit. Failures are ignored.
void DeleteShowReport(const std::string& workFolder);
