/*
 * Builds the FLS report that is shown in an outside editor. ReportTitle gives the heading for each
 * kind. NothingToShowStatus gives the status line for a report that would list nothing. ReportRows
 * picks rows with ReportSelectsRow, formats them with FormatFlsRow and masks passwords in web-type
 * links. ShowReportText wraps those rows with the model's file facts and a row count.
 * ShowReportPath and DeleteShowReport locate the report file in the working folder and remove it.
 */
#include "fls/ShowReport.h"

#include <algorithm>
#include <cstdio>

#include "base/MaskedUrl.h"
#include "base/WorkFolder.h"
#include "fls/FlsFile.h"
#include "fls/MainPanelModel.h"

namespace {
// Every report line ends this way on any platform, because the lambda in ShowReportText appends it
// after each line.
constexpr const char* kLineEnd = "\r\n";
}

const char* ReportTitle(ReportKind kind) {
    switch (kind) {
        case ReportKind::Differences:
            return "Differences in FLS file:";
        case ReportKind::Errors:
            return "Errors in FLS file:";
        case ReportKind::Comments:
            return "The comments in FLS file:";
        case ReportKind::ZeroSizes:
            return "Filesizes of 0 bytes in FLS file:";
        case ReportKind::ForcedErrors:
            return "Forced-errors in FLS file:";
    }
    // Only reached for a value outside the enum, which gives an empty title line.
    return "";
}

// For forced errors the type is tested before the count, so a table of any type but 1 gets "Only
// for web mode, type 1!" even when its count is zero.
std::optional<std::string> NothingToShowStatus(ReportKind kind, const MainPanelModel& model, int flsType) {
    switch (kind) {
        case ReportKind::Differences:
            if (model.DifferenceCount == 0)
                return "No differences!";
            break;
        case ReportKind::Errors:
            if (model.ErrorCount == 0)
                return "No errors!";
            break;
        case ReportKind::Comments:
            if (model.CommentCount == 0)
                return "No comments!";
            break;
        case ReportKind::ZeroSizes:
            if (model.ZeroSizeCount == 0)
                return "No 0 lengths!";
            break;
        case ReportKind::ForcedErrors:
            if (flsType != 1)
                return "Only for web mode, type 1!";
            if (model.ForcedErrorCount == 0)
                return "No forced-errors!";
            break;
    }
    return std::nullopt;
}

// rowCount bounds the loop and is not checked against the size of table.Item, so each index below
// it must be valid there.
std::vector<std::string> ReportRows(ReportKind kind, const FlsTable& table, int rowCount) {
    std::vector<std::string> lines;
    // Decided once for the whole table from its type, not per row.
    const bool links = IsWebType(table.FlsType);
    for (int i = 0; i < rowCount; ++i) {
        const std::string_view item = table.Item[static_cast<std::size_t>(i)];
        if (ReportSelectsRow(kind, table, i, table.FlsType) && !item.empty()) {
            std::string line = FormatFlsRow(table, i, table.FlsType, false);
            // A link's password is never shown, in the report file as on a terminal; the FLS
            // keeps it. The line begins with the quoted item.
            if (links) {
                std::string masked(1, '"');
                masked += MaskedUrl(std::string(item));
                // The row begins with a quote, the item, then a closing quote. Skipping 1 +
                // item.size() characters keeps everything from that closing quote on. For an item
                // of 12 characters, the copy starts at index 13.
                masked.append(line, 1 + item.size());
                line = std::move(masked);
            }
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

std::string ShowReportText(ReportKind kind, const MainPanelModel& model, const FlsTable& table,
                           int rowCount) {
    std::string text;
    // Each call appends the content and then CR LF.
    const auto line = [&text](const std::string& content) { text.append(content).append(kLineEnd); };
    line("FLS folder: " + model.Fact(MainFact::Folder));
    line("FLS file name: " + model.Fact(MainFact::FileName));
    line("Last modified: " + model.Fact(MainFact::LastModified));
    if (kind == ReportKind::Differences)
        line("Shown differences were from last modified FLS file.");
    if (kind == ReportKind::Errors)
        line("Shown errors were from last modified FLS file.");
    line(ReportTitle(kind));
    // One empty line goes between the title and the rows, and another before the count.
    line("");
    const std::vector<std::string> rows = ReportRows(kind, table, rowCount);
    for (const std::string& row : rows)
        line(row);
    line("");
    // This counts the listed rows, not rowCount: unselected rows and rows with an empty item are
    // not counted.
    line("There were " + std::to_string(rows.size()) + " rows.");
    return text;
}

std::string ShowReportPath(const std::string& workFolder) {
    // Without a working folder there is no path, so DeleteShowReport does nothing.
    if (workFolder.empty())
        return {};
    // The two parts are joined with no separator added, so the separator must come from one of
    // them.
    return workFolder + kShowReportName;
}

void DeleteShowReport(const std::string& workFolder) {
    const std::string path = ShowReportPath(workFolder);
    // The result of std::remove is ignored, so a missing file is not treated as an error.
    if (!path.empty())
        std::remove(path.c_str());
}
