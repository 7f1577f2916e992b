#include "cli/ShowJson.h"

#include "base/MaskedUrl.h"
#include "cli/CommandArgs.h"
#include "cli/JsonLines.h"

namespace {
const char* RowKind(ReportKind kind) {
    switch (kind) {
        case ReportKind::Differences:
            return "changed";
        case ReportKind::Errors:
            return "error";
        case ReportKind::Comments:
            return "comment";
        case ReportKind::ZeroSizes:
            return "zero-size";
        case ReportKind::ForcedErrors:
            return "forced-error";
    }
    return "";
}

const char* ReportName(ReportKind kind) {
    switch (kind) {
        case ReportKind::Differences:
            return "differences";
        case ReportKind::Errors:
            return "errors";
        case ReportKind::Comments:
            return "comments";
        case ReportKind::ZeroSizes:
            return "zero";
        case ReportKind::ForcedErrors:
            return "forced";
    }
    return "";
}

// A count as a number; a fact that is none (an analysis that did not run) as null.
QJsonValue Count(const std::string& fact) {
    return SizeValue(fact);
}
}  // namespace

int PrintShowJson(const MainPanelModel& model, const FlsTable& table, std::optional<ReportKind> report,
                  const std::string& fls, int status) {
    const bool web = table.FlsType == 1 || table.FlsType == 4;
    int listed = 0;
    if (report && status == 0) {
        for (int i = 0; i < model.RowCount; ++i) {
            const auto r = static_cast<std::size_t>(i);
            if (!ReportSelectsRow(*report, table, i, table.FlsType) || table.Item[r].empty())
                continue;
            QJsonObject row;
            row.insert("kind", RowKind(*report));
            // A link's password is never printed; the FLS keeps it.
            const std::string item(table.Item[r]);
            PutName(row, web ? "url" : "path", web ? MaskedUrl(item) : item);
            // "new" is the latest scan's value, "old" the one before, as the list holds them.
            const RowValues previous = table.Previous(r);
            const RowValues stored = table.Stored(r);
            row.insert("old_size", SizeValue(std::string(previous.size)));
            row.insert("new_size", SizeValue(std::string(stored.size)));
            row.insert("old_dvxn",
                       web ? QJsonValue(QJsonValue::Null) : DvxnValue(std::string(previous.dvxn)));
            row.insert("new_dvxn", web ? QJsonValue(QJsonValue::Null) : DvxnValue(std::string(stored.dvxn)));
            row.insert("cause", QJsonValue(QJsonValue::Null));
            PrintJsonLine(row);
            ++listed;
        }
    }
    QJsonObject summary;
    PutName(summary, "fls", AbsolutePath(fls));
    summary.insert("report", report ? QJsonValue(ReportName(*report)) : QJsonValue(QJsonValue::Null));
    summary.insert("listed", report ? QJsonValue(listed) : QJsonValue(QJsonValue::Null));
    summary.insert("type", table.FlsType);
    summary.insert("size", Count(model.Fact(MainFact::Size)));
    summary.insert("last_modified", TextValue(model.Fact(MainFact::LastModified)));
    summary.insert("rows", Count(model.Fact(MainFact::Rows)));
    summary.insert("errors", Count(model.Fact(MainFact::Errors)));
    summary.insert("differences", Count(model.Fact(MainFact::Differences)));
    summary.insert("duplicates", Count(model.Fact(MainFact::Duplicates)));
    summary.insert("comments", Count(model.Fact(MainFact::Comments)));
    summary.insert("integrity", IntegrityText(model.IntegrityState()));
    return PrintJsonSummary("show", status, summary);
}
