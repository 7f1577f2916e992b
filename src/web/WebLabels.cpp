/*
 * Builds the text labels of a web scan's progress display: a URL split into its folder and file
 * parts, and the counters of a row. Each label begins with a blank. Both URL label builders share
 * SplitLabels. FinishedRowLabels starts from the idle labels, so a counter it does not fill keeps
 * the not-available text.
 */
#include "web/WebLabels.h"

#include "base/Gcc12Restrict.h"
#include "local/ProgressText.h"

namespace {
// Everything up to and including the last "/" and what follows it, each after a blank.
// A GCC 12 false positive at -O3 (see base/Gcc12Restrict.h), reported at the closing brace.
DOVREX_GCC12_RESTRICT_OFF
UrlLabels SplitLabels(const std::string& prefix, const std::string& text) {
    // Example: prefix "http host", text "/a/b.html": the last "/" is at 2 and k is 3, so the
    // folder is " http host/a/" and the file is " b.html". With no "/", k is 0: the folder is the
    // prefix alone.
    const auto slash = text.rfind('/');
    const std::size_t k = slash == std::string::npos ? 0 : slash + 1;
    return {" " + prefix + text.substr(0, k), " " + text.substr(k)};
}
DOVREX_GCC12_RESTRICT_ON
}  // namespace

UrlLabels Type1UrlLabels(const std::string& item) {
    UrlLabels labels = SplitLabels(std::string(), item);
    // Without a "/" the folder would be a lone blank, so it is cleared instead.
    if (item.find('/') == std::string::npos)
        labels.folder.clear();
    return labels;
}

UrlLabels Type4UrlLabels(const std::string& scheme, const std::string& host, std::uint16_t port,
                         const std::string& path) {
    // A GCC 12 false positive at -O3 (see base/Gcc12Restrict.h).
    DOVREX_GCC12_RESTRICT_OFF
    const std::string portText = port != 0 ? ":" + std::to_string(port) : std::string();
    DOVREX_GCC12_RESTRICT_ON
    return SplitLabels(scheme + " " + host + portText, path);
}

WebScanLabels IdleWebLabels() {
    WebScanLabels labels;
    labels.url = {kUrlFolderPlaceholder, kUrlFilePlaceholder};
    for (std::string* text : {&labels.scanned, &labels.errors, &labels.diffs, &labels.unknown, &labels.apps,
                              &labels.forced, &labels.repeated})
        *text = kNotAvailableText;
    labels.percent = PercentText(0);
    return labels;
}

WebScanLabels FinishedRowLabels(const WebRowProgress& progress) {
    const WebLabelCounts& counts = progress.counts;
    const bool clipboardScan = progress.clipboardScan;
    WebScanLabels labels = IdleWebLabels();
    // Finished rows are the base of every per-row counter below, so errors read as so many of
    // those done.
    const int done = counts.finishedRows;
    labels.url = progress.url;
    labels.scanned = ScanCounterText(done, counts.rows);
    labels.percentValue = progress.percent;
    labels.barTwips = ScanBarWidth(labels.percentValue);
    labels.percent = PercentText(labels.percentValue);
    labels.errors = ScanCounterText(counts.errorCount, done);
    // A clipboard scan leaves the diffs counter at its not-available text.
    if (!clipboardScan)
        labels.diffs = ScanCounterText(counts.diffCount, done);
    labels.unknown = ScanCounterText(counts.unknownCount, done);
    // Apps are counted only for type 1, and forced errors only there, when they are asked for or
    // the scan is a clipboard one.
    if (progress.flsType == 1) {
        labels.apps = ScanCounterText(counts.appCount, done);
        if (progress.forcedErrors || clipboardScan)
            labels.forced = ScanCounterText(counts.forcedCount, done);
    }
    // A GCC 12 false positive at -O3 (see base/Gcc12Restrict.h).
    DOVREX_GCC12_RESTRICT_OFF
    labels.repeated = " " + std::to_string(counts.retryCount);
    DOVREX_GCC12_RESTRICT_ON
    return labels;
}
