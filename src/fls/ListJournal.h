#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/FileAttributes.h"
#include "base/Result.h"

struct sqlite3;
struct sqlite3_stmt;

// Why a list's journal could not be read or written.
enum class JournalErrorCode {
    Missing,   // there is no journal (not an error where a journal is made or may be absent)
    Locked,    // another process writes it
    Corrupt,   // not a journal, or damaged
    ReadOnly,  // the file or its folder cannot be written
    Failed,    // any other refusal (no room, an input/output error)
};

struct JournalError {
    JournalErrorCode code = JournalErrorCode::Failed;
    std::string cause;  // the store's own words
};

// One finding kept in the journal's history.
struct HistoryEntry {
    std::int64_t time = 0;  // seconds since the epoch
    std::string kind;       // "changed", "error", ...
    std::string item;       // the row's item, as the list holds it
    std::string oldValue;
    std::string newValue;
    std::string cause;  // "size", "content", "mode", or an error's cause
};

// The findings one scan (or one rewrite of the list) kept: they share its time.
struct KeptScan {
    std::int64_t time = 0;  // seconds since the epoch
    int findings = 0;
};

// What a file whose name no row can hold looked like when it was left out: a change to either
// makes it new again.
struct LeftOutStamp {
    std::int64_t size = 0;
    std::int64_t mtime = 0;  // nanoseconds since the epoch
    bool operator==(const LeftOutStamp&) const = default;
};

// What a web list's scan learnt of a link's content beyond its size: the validators of the
// response and, for a body it downloaded anyway, the MD5 of the body (hex). Empty where none came.
struct LinkContentStamp {
    std::string size;  // the FLS cell the stamp was taken with
    std::string etag;
    std::string lastModified;
    std::string md5;
    bool operator==(const LinkContentStamp&) const = default;
};

// A page (or style sheet) that links a URL, and the line of the link.
struct LinkPlace {
    std::string page;
    int line = 0;
    bool operator==(const LinkPlace&) const = default;
};

// Where a link that ended as "ERROR" was found: the first places and how many more there were.
struct LinkPlaces {
    std::vector<LinkPlace> places;
    int more = 0;
};

enum class JournalAccess {
    Read,    // a scan that accepts nothing: never written
    Write,   // an existing journal only
    Create,  // made when missing
};

// NAME.fls.journal beside NAME.fls: what the FLS format cannot hold, keyed by the row's item, in
// an SQLite database (WAL mode, so a check reads while a scan writes). Every value goes in as a
// bound parameter. One transaction per scan: Begin, the rows, then Commit before the list is
// renamed into place, or Rollback.
class ListJournal {
public:
    using Outcome = Result<void, JournalError>;

    static std::string PathFor(const std::string& flsPath) { return flsPath + ".journal"; }

    static Result<std::unique_ptr<ListJournal>, JournalError> Open(const std::string& path,
                                                                   JournalAccess access);
    // Makes the journal at path (or empties the one there) and fills it in one transaction: fill
    // puts the rows, and keeps the first failure it meets in its argument. A journal this call
    // made and could not finish is removed again, so that none is left half made.
    static Result<void, JournalError> Fill(
        const std::string& path, const std::function<void(ListJournal&, std::optional<JournalError>&)>& fill);
    ~ListJournal();
    ListJournal(const ListJournal&) = delete;
    ListJournal& operator=(const ListJournal&) = delete;

    // BEGIN IMMEDIATE: the write lock is taken here, so a locked journal is found before a scan.
    Outcome Begin();
    Outcome Commit();
    void Rollback();

    // The attributes kept for item; nullopt when none are.
    Result<std::optional<FileAttributes>, JournalError> Attributes(std::string_view item);
    Outcome PutAttributes(std::string_view item, const FileAttributes& attributes);
    // The row left the list: its attributes go (none kept is no failure).
    Outcome RemoveAttributes(std::string_view item);
    // The row now names another item: its attributes follow it, over any kept under the new one.
    Outcome MoveAttributes(std::string_view from, std::string_view to);
    // Forgets every row's attributes, the history and the names left out: a list made afresh
    // under an old name.
    Outcome Clear();

    // The files an update left out because no row can hold their names, with how they looked;
    // none from a journal made before they were kept.
    Result<std::vector<std::pair<std::string, LeftOutStamp>>, JournalError> LeftOutNames();
    Outcome RememberLeftOut(std::string_view path, const LeftOutStamp& stamp);

    // Every row's stored attributes in item order, one field after another with its length
    // before it: the same journal gives the same bytes, whatever order its rows went in.
    Result<std::string, JournalError> AttributesBaseline();

    Outcome AddHistory(const HistoryEntry& entry);
    // Drops the entries older than the time.
    Outcome PruneHistory(std::int64_t before);
    // The last count times findings were kept, newest first, each with how many.
    Result<std::vector<KeptScan>, JournalError> LastScans(int count);
    // Oldest first; every item when item is empty; from since on.
    Result<std::vector<HistoryEntry>, JournalError> History(const std::string& item, std::int64_t since);

    // A web list's links. None kept, from a journal made before they
    // were, is no failure.
    Result<std::optional<LinkContentStamp>, JournalError> LinkContent(std::string_view item);
    Outcome PutLinkContent(std::string_view item, const LinkContentStamp& stamp);
    Result<std::optional<LinkPlaces>, JournalError> FoundOn(std::string_view item);
    // Forgets every link's places: a crawl gives them all afresh.
    Outcome ClearFoundOn();
    Outcome PutFoundOn(std::string_view item, const LinkPlaces& places);

private:
    explicit ListJournal(sqlite3* db) : m_db(db) {}
    Outcome Prepare();
    Outcome Run(const char* sql);
    // The first column of the first row of a query that gives one.
    Outcome Number(const char* sql, std::int64_t& value);
    // Whether the journal has the table (one opened for reading may predate it).
    Result<bool, JournalError> HasTable(const char* name);
    JournalError Error() const;
    // The attributes of the row a statement is on (its columns in kColumns' order).
    Result<FileAttributes, JournalError> ReadRow(sqlite3_stmt* row) const;
    // The pass in id order, from the row after id on; ended before a transaction ends.
    void WalkAfter(std::int64_t id);
    void EndWalk();

    sqlite3* m_db;
    sqlite3_stmt* m_get = nullptr;
    sqlite3_stmt* m_walk = nullptr;
    bool m_walkStarted = false;
    bool m_walkOnRow = false;  // m_walk stands on a row not handed out yet
    sqlite3_stmt* m_put = nullptr;
    sqlite3_stmt* m_addHistory = nullptr;
    bool m_inTransaction = false;
};

// "the journal /d/list.fls.journal is locked by another process" and the like.
std::string JournalErrorText(const std::string& path, const JournalError& error);
