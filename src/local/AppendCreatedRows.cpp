/*
 * Appends rows to a local list by copying its current bytes into an atomic writer and adding one
 * row per file. Each row is followed by the optional onRow call. After every row the writer is
 * prepared, beforeCommit is asked, and only then is the list replaced. Any stop or failure returns
 * -1 before the replacement, leaving the file as it was.
 */
#include "local/AppendCreatedRows.h"

#include <fstream>
#include <iterator>

#include "base/AtomicFile.h"
#include "base/PlainText.h"
#include "fls/FlsFile.h"
#include "fls/FlsRowRules.h"
#include "local/Digest.h"
#include "local/EngineSupport.h"
#include "local/FlsCreation.h"
#include "local/RecordedEntry.h"

namespace {
constexpr const char* kCrLf = "\r\n";

// Reads the whole file as raw bytes; nullopt when it cannot be opened or a read fails partway, and
// an empty file gives an empty string.
std::optional<std::string> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}
}  // namespace

std::optional<std::string> AddedRowPrefix(int flsType, const std::string& baseFolder,
                                          const std::string& folder) {
    const std::string walked = WithTrailingSlash(folder);
    // Example: type 2 with folder "/data/photos" gives "/data/photos/"; type 3 with base "/data"
    // gives "photos/", or "" when folder is "/data" itself.
    if (flsType != 3)
        return walked;
    const std::string base = WithTrailingSlash(baseFolder);
    // Both sides end in a slash, so "/database" is not taken as below "/data".
    if (!StartsWith(walked, base))
        return std::nullopt;
    return walked.substr(base.size());
}

int AppendCreatedRows(const std::string& flsPath, const std::string& folder, const std::string& prefix,
                      const std::vector<std::string>& files, DigestObserver* observer,
                      const RunContext& context, const AppendChoices& choices) {
    std::optional<std::string> bytes = ReadBytes(flsPath);
    if (!bytes)
        return -1;
    // The last row may lack its line end; the added rows start on a line of their own.
    if (!bytes->empty() && bytes->back() != '\n')
        *bytes += kCrLf;
    // The writer starts with the old bytes, so the new rows follow them, and the list on disk is
    // untouched until Commit.
    AtomicFileWriter writer(flsPath);
    if (!writer.Open() || !writer.Write(*bytes))
        return -1;
    const std::string walked = WithTrailingSlash(folder);
    // Every added row is the prefix and the path below the folder; for type 3 the prefix may be empty.
    const PrefixOption option = PrefixOption::EditablePrefix;
    int added = 0;
    for (const std::string& path : files) {
        // Returning here skips Commit, so a stop between files adds nothing.
        if (context.StopRequested())
            return -1;
        std::optional<FileAttributes> entry;
        // For a recording list the entry itself is examined; otherwise what a link leads to is.
        if (choices.recordLinks || choices.onRow) {
            if (auto read = ReadFileAttributes(path, !choices.recordLinks))
                entry = std::move(*read);
        }
        std::string size;
        std::string digest;
        // A recorded link or special file takes its size and digest from its attributes and is
        // never opened.
        if (choices.recordLinks && entry && IsRecordedEntry(entry->kind)) {
            EntryValues values = RecordedEntryValues(*entry);
            size = std::move(values.size);
            digest = std::move(values.digest);
        } else {
            size = std::to_string(FileSize64(path));
            digest = ComputeDvxn(path, size, observer, context);
            // ComputeDvxn gives an empty string on any fault, including a stop; the marker keeps
            // the row, and a stop is caught after the loop.
            if (digest.empty())
                digest = kErrorMarker;
        }
        // Each path must begin with the walked folder; the substring drops that folder to leave
        // the part below it.
        const std::string item = LocalRowItem(option, prefix, path.substr(walked.size()));
        if (!writer.Write(FormatFields({item, size, size, digest, digest}) + kCrLf))
            return -1;
        // Called only after the row is written, so a failed write reports no row.
        if (choices.onRow)
            choices.onRow(path, item, entry ? &*entry : nullptr);
        ++added;
    }
    // Stop during the last digest cut it short: nothing is added then.
    if (context.StopRequested() || !writer.Prepare())
        return -1;
    // Prepare comes first, so the journal commits only once every row is ready.
    if (choices.beforeCommit && !choices.beforeCommit())
        return -1;
    if (!writer.Commit())
        return -1;
    return added;
}
