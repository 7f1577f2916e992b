/*
 * Turns each finding into either one JSON line or a text line on standard output, counting every
 * finding by kind as it goes. Left-out entries in text form go to standard error instead. When a
 * progress line is set, it is cleared before any text line so the two do not mix on the terminal.
 */
#include "cli/FindingWriter.h"

#include <QJsonArray>
#include <cstdio>

#include "cli/EscapedPath.h"
#include "cli/JsonLines.h"
#include "cli/ProgressLine.h"
#include "cli/StandardOutput.h"

QJsonObject FindingJson(const Finding& finding) {
    QJsonObject object;
    object.insert("kind", FindingKindName(finding.kind));
    // A finding with a url is written under "url", any other under "path". PutName adds the base64
    // twin when the bytes are not UTF-8.
    PutName(object, finding.url ? "url" : "path", finding.path);
    if (finding.kind == FindingKind::Moved)
        PutName(object, "old_path", finding.oldPath);
    // Size and DVXN cells that hold no value come out as JSON null.
    object.insert("old_size", SizeValue(finding.oldSize));
    object.insert("new_size", SizeValue(finding.newSize));
    object.insert("old_dvxn", DvxnValue(finding.oldDvxn));
    object.insert("new_dvxn", DvxnValue(finding.newDvxn));
    object.insert(
        "cause", finding.cause.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(TextValue(finding.cause)));
    // An attribute's change carries the values as the text shows them.
    if (finding.attribute) {
        object.insert("attribute", QString::fromStdString(finding.attribute->name));
        object.insert("old", TextValue(finding.attribute->oldValue));
        object.insert("new", TextValue(finding.attribute->newValue));
    }
    // found_on and found_on_more appear only when foundOn is set, even if its list is empty.
    if (finding.foundOn) {
        QJsonArray places;
        for (const FindingPlace& from : *finding.foundOn) {
            QJsonObject place;
            PutName(place, "url", from.url);
            place.insert("line", from.line);
            places.append(place);
        }
        object.insert("found_on", places);
        object.insert("found_on_more", finding.foundOnMore);
    }
    return object;
}

void FindingWriter::Write(const Finding& finding) {
    // The count is taken before the output form is chosen, so JSON and text runs give the same
    // counts.
    m_counts.Add(finding.kind);
    if (m_json) {
        PrintJsonLine(FindingJson(finding));
        return;
    }
    if (m_progress != nullptr)
        m_progress->Clear();
    std::printf("%s\n", FindingText(finding).c_str());
    FlushStandardOutput();
}

void FindingWriter::WriteLeftOut(const Finding& finding, const std::string& prefix) {
    // In JSON the entry goes through Write, so it is counted through Add by its kind rather than
    // by the leftOut increment below.
    if (m_json)
        return Write(finding);
    ++m_counts.leftOut;
    if (m_progress != nullptr)
        m_progress->Clear();
    std::fprintf(stderr, "%sleft out: %s: %s\n", prefix.c_str(), PrintablePath(finding.path).c_str(),
                 finding.cause.c_str());
}

QJsonObject FindingWriter::CountsJson() const {
    QJsonObject counts;
    counts.insert("changed", m_counts.changed);
    // The JSON key "error" holds the errors count.
    counts.insert("error", m_counts.errors);
    counts.insert("new", m_counts.newFiles);
    counts.insert("left-out", m_counts.leftOut);
    counts.insert("moved", m_counts.moved);
    counts.insert("removed", m_counts.removed);
    return counts;
}
