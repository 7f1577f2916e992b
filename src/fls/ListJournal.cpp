/*
 * Keeps a list's journal in an SQLite file: per-item attributes, a history of findings, left-out
 * names and link data. Open refuses a file marked as another program's, then sets up a new file,
 * switches to WAL and creates any missing tables before preparing the lookup and walk statements.
 * Fill rebuilds the whole journal in one transaction and deletes a file it created if any step
 * fails. Attributes reads items in list order through a walk cursor and falls back to a lookup by
 * name. Failures become a JournalError whose code CodeOf derives from the connection's last SQLite
 * error.
 */
#include "fls/ListJournal.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace {
// "DVXJ": a file of another program under the journal's name is refused, not written over.
constexpr int kApplicationId = 0x44565841;
// Written into user_version only when Prepare sets up an empty file.
constexpr int kVersion = 1;
// How long a statement waits for another connection's lock before failing with BUSY, which CodeOf
// maps to Locked.
constexpr int kBusyMilliseconds = 1000;

// Rows go in in the list's order and keep their id when they change, so a scan reads them back
// in one pass in id order and looks an item up by name only where the orders part.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS attributes(id INTEGER PRIMARY KEY, item BLOB NOT NULL UNIQUE, kind TEXT NOT "
    "NULL, mode INTEGER, owner INTEGER, grp INTEGER, target BLOB, inode INTEGER, links INTEGER, mtime "
    "INTEGER, ctime INTEGER, caps BLOB);"
    "CREATE TABLE IF NOT EXISTS history(id INTEGER PRIMARY KEY, time INTEGER NOT NULL, kind TEXT NOT NULL, "
    "item BLOB NOT NULL, old BLOB, new BLOB, cause BLOB);"
    "CREATE INDEX IF NOT EXISTS history_item ON history(item, time);"
    "CREATE TABLE IF NOT EXISTS left_out(path BLOB PRIMARY KEY, size INTEGER NOT NULL, mtime INTEGER NOT "
    "NULL);"
    "CREATE TABLE IF NOT EXISTS link_content(item BLOB PRIMARY KEY, size BLOB, etag BLOB, modified BLOB, md5 "
    "BLOB);"
    "CREATE TABLE IF NOT EXISTS link_places(item BLOB NOT NULL, ord INTEGER NOT NULL, page BLOB NOT NULL, "
    "line INTEGER NOT NULL, PRIMARY KEY(item, ord));"
    "CREATE TABLE IF NOT EXISTS link_places_more(item BLOB PRIMARY KEY, more INTEGER NOT NULL);";
// ReadRow's column indexes rely on this order: 1 item, 2 kind, 3 mode, and so on up to 11 caps.
// The get, walk and baseline queries all select through it.
constexpr const char* kColumns = "id, item, kind, mode, owner, grp, target, inode, links, mtime, ctime, caps";

// Masking keeps the primary code of an extended code, so every BUSY or LOCKED variant maps to
// Locked.
JournalErrorCode CodeOf(int code) {
    switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return JournalErrorCode::Locked;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_FORMAT:
        case SQLITE_SCHEMA:
            return JournalErrorCode::Corrupt;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_CANTOPEN:
        case SQLITE_AUTH:
            return JournalErrorCode::ReadOnly;
        default:
            return JournalErrorCode::Failed;
    }
}

// A statement that is finalized however the function that made it ends.
class Statement {
public:
    // Keeps the prepare result for Ok(). When preparing fails, m_stmt stays null, and finalizing a
    // null statement does nothing.
    Statement(sqlite3* db, const char* sql) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool Ok() const { return m_rc == SQLITE_OK; }
    sqlite3_stmt* Get() const { return m_stmt; }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_OK;
};

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive the call. Values go
// in as blobs, so "item = ?1" compares bytes exactly.
void BindBytes(sqlite3_stmt* stmt, int index, std::string_view bytes) {
    // A zero-length blob, not NULL, for an empty text: the pointer must not be null.
    sqlite3_bind_blob64(stmt, index, bytes.empty() ? "" : bytes.data(), bytes.size(), SQLITE_TRANSIENT);
}

// Points into memory owned by SQLite, which stays valid only until the statement steps, resets or
// is finalized. A NULL column gives an empty view, the same as an empty value.
std::string_view ColumnView(sqlite3_stmt* stmt, int column) {
    const void* data = sqlite3_column_blob(stmt, column);
    const int size = sqlite3_column_bytes(stmt, column);
    return data == nullptr ? std::string_view()
                           : std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

// Owning copy, which stays valid after the statement moves on. NULL reads as empty.
std::string ColumnBytes(sqlite3_stmt* stmt, int column) {
    const void* data = sqlite3_column_blob(stmt, column);
    const int size = sqlite3_column_bytes(stmt, column);
    return data == nullptr ? std::string()
                           : std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

// Any successful stat counts, a folder included.
bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}
}  // namespace

// Read and Write check for the file first, so a missing journal reports Missing with its own text,
// not a failure from opening.
Result<std::unique_ptr<ListJournal>, JournalError> ListJournal::Open(const std::string& path,
                                                                     JournalAccess access) {
    if (access != JournalAccess::Create && !FileExists(path))
        return MakeUnexpected(JournalError{JournalErrorCode::Missing, "no journal"});
    const int flags = access == JournalAccess::Read    ? SQLITE_OPEN_READONLY
                      : access == JournalAccess::Write ? SQLITE_OPEN_READWRITE
                                                       : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    // Made even when opening failed, so that Error() can read the message from the handle; the
    // destructor closes it either way.
    std::unique_ptr<ListJournal> journal(new ListJournal(db));
    if (rc != SQLITE_OK) {
        JournalError error = journal->Error();
        // A file that cannot be made in its folder is a folder that cannot be written.
        if (access == JournalAccess::Create && (rc & 0xff) == SQLITE_CANTOPEN && errno == EACCES)
            error.code = JournalErrorCode::ReadOnly;
        return MakeUnexpected(std::move(error));
    }
    sqlite3_busy_timeout(db, kBusyMilliseconds);
    // SQLite may open a file that cannot be written in read-only mode, even when writing was asked
    // for; that is refused here.
    if (access != JournalAccess::Read && sqlite3_db_readonly(db, "main") == 1)
        return MakeUnexpected(JournalError{JournalErrorCode::ReadOnly, "the file cannot be written"});
    if (const Outcome prepared = journal->Prepare(); !prepared)
        return MakeUnexpected(prepared.Error());
    return journal;
}

// Runs Begin, Clear, the callback and Commit, stopping at the first failure. keep records only the
// first failure, and the callback reports its own failures through the same optional.
Result<void, JournalError> ListJournal::Fill(
    const std::string& path, const std::function<void(ListJournal&, std::optional<JournalError>&)>& fill) {
    const bool existed = FileExists(path);
    std::optional<JournalError> failure;
    const auto keep = [&failure](const Outcome& outcome) {
        if (!outcome && !failure)
            failure = outcome.Error();
    };
    {
        // Kept in a block so that the connection is closed before the files are removed. The
        // destructor rolls back a transaction that is still open.
        auto opened = Open(path, JournalAccess::Create);
        if (opened) {
            ListJournal& journal = **opened;
            keep(journal.Begin());
            if (!failure)
                keep(journal.Clear());
            if (!failure)
                fill(journal, failure);
            if (!failure)
                keep(journal.Commit());
        } else {
            failure = opened.Error();
        }
    }
    if (!failure)
        return {};
    // Only a journal this call created is deleted, together with its WAL, shared-memory and
    // rollback-journal companions. A journal that existed before keeps its old content, because
    // the transaction was not committed.
    if (!existed) {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            std::remove((path + suffix).c_str());
    }
    return MakeUnexpected(*failure);
}

// An open transaction is rolled back first; then the cached statements are finalized before the
// connection is closed.
ListJournal::~ListJournal() {
    if (m_inTransaction)
        Rollback();
    sqlite3_finalize(m_get);
    sqlite3_finalize(m_walk);
    sqlite3_finalize(m_put);
    sqlite3_finalize(m_addHistory);
    sqlite3_close_v2(m_db);
}

// m_db is null only when SQLite could not allocate a handle at all.
JournalError ListJournal::Error() const {
    if (m_db == nullptr)
        return {JournalErrorCode::Failed, "out of memory"};
    return {CodeOf(sqlite3_extended_errcode(m_db)), sqlite3_errmsg(m_db)};
}

// sqlite3_exec runs every statement of a semicolon-separated text in turn, which kSchema and Clear
// rely on.
ListJournal::Outcome ListJournal::Run(const char* sql) {
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        return MakeUnexpected(Error());
    return {};
}

// Takes the first column of the first row. A query that gives no row is a failure.
ListJournal::Outcome ListJournal::Number(const char* sql, std::int64_t& value) {
    Statement query(m_db, sql);
    if (!query.Ok() || sqlite3_step(query.Get()) != SQLITE_ROW)
        return MakeUnexpected(Error());
    value = sqlite3_column_int64(query.Get(), 0);
    return {};
}

// page_count 0 marks a new, empty file. A non-empty file with another application id is refused
// before anything is written.
ListJournal::Outcome ListJournal::Prepare() {
    // Reading the header finds a file that is no database at all.
    std::int64_t appId = 0;
    std::int64_t pageCount = 0;
    if (Outcome read = Number("PRAGMA application_id", appId); !read)
        return read;
    if (Outcome read = Number("PRAGMA page_count", pageCount); !read)
        return read;
    const bool empty = pageCount == 0;
    if (!empty && appId != kApplicationId)
        return MakeUnexpected(JournalError{JournalErrorCode::Corrupt, "not a Dovrex journal"});
    // Schema statements use IF NOT EXISTS, so a journal opened for writing gains tables it lacks.
    // A journal opened read-only may still lack them, which is why the link and left-out readers
    // call HasTable.
    if (sqlite3_db_readonly(m_db, "main") != 1) {
        if (empty) {
            const std::string setup = "PRAGMA application_id=" + std::to_string(kApplicationId) +
                                      ";PRAGMA user_version=" + std::to_string(kVersion) + ";";
            if (Outcome done = Run(setup.c_str()); !done)
                return done;
        }
        if (Outcome done = Run("PRAGMA journal_mode=WAL;"); !done)
            return done;
        if (Outcome done = Run("PRAGMA synchronous=NORMAL;"); !done)
            return done;
        if (Outcome done = Run(kSchema); !done)
            return done;
    } else if (empty) {
        return MakeUnexpected(JournalError{JournalErrorCode::Corrupt, "an empty file, not a Dovrex journal"});
    }
    // Prepared on every path; this fails if the attributes table is absent.
    const std::string get = std::string("SELECT ") + kColumns + " FROM attributes WHERE item = ?1";
    const std::string walk = std::string("SELECT ") + kColumns + " FROM attributes WHERE id > ?1 ORDER BY id";
    if (sqlite3_prepare_v2(m_db, get.c_str(), -1, &m_get, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(m_db, walk.c_str(), -1, &m_walk, nullptr) != SQLITE_OK)
        return MakeUnexpected(Error());
    return {};
}

// The next Attributes call then starts over from the first id. Commit, Rollback and
// RemoveAttributes call this so that no pass continues across a transaction end or a deleted row.
void ListJournal::EndWalk() {
    sqlite3_reset(m_walk);
    m_walkStarted = false;
    m_walkOnRow = false;
}

// IMMEDIATE takes the write lock at once, so a competing writer fails here, after the busy
// timeout, rather than part way through.
ListJournal::Outcome ListJournal::Begin() {
    if (Outcome done = Run("BEGIN IMMEDIATE"); !done)
        return done;
    m_inTransaction = true;
    return {};
}

ListJournal::Outcome ListJournal::Commit() {
    EndWalk();
    // A failed COMMIT is rolled back so that the connection does not stay inside a transaction.
    if (Outcome done = Run("COMMIT"); !done) {
        Rollback();
        return done;
    }
    m_inTransaction = false;
    return {};
}

void ListJournal::Rollback() {
    EndWalk();
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_inTransaction = false;
}

// The walk starts lazily from the first id. When the walk's current row names the item, it is
// returned and the walk steps on. Otherwise a lookup by name runs. With rows a (id 1), b (2) and c
// (3), asking for a and then c gives a from the walk, then c by lookup, after which the walk
// resumes after id 3.
Result<std::optional<FileAttributes>, JournalError> ListJournal::Attributes(std::string_view item) {
    if (!m_walkStarted) {
        m_walkStarted = true;
        WalkAfter(0);
    }
    if (m_walkOnRow && ColumnView(m_walk, 1) == item) {
        auto read = ReadRow(m_walk);
        if (!read)
            return MakeUnexpected(read.Error());
        m_walkOnRow = sqlite3_step(m_walk) == SQLITE_ROW;
        return std::optional<FileAttributes>(std::move(*read));
    }
    sqlite3_reset(m_get);
    BindBytes(m_get, 1, item);
    const int rc = sqlite3_step(m_get);
    // An item that is absent gives an empty optional and leaves the walk where it was.
    if (rc == SQLITE_DONE) {
        sqlite3_reset(m_get);
        return std::optional<FileAttributes>();
    }
    if (rc != SQLITE_ROW)
        return MakeUnexpected(Error());
    auto read = ReadRow(m_get);
    const std::int64_t id = sqlite3_column_int64(m_get, 0);
    sqlite3_reset(m_get);
    if (!read)
        return MakeUnexpected(read.Error());
    // The list's order went on from this row: the pass goes on from it too.
    WalkAfter(id);
    return std::optional<FileAttributes>(std::move(*read));
}

// Positions the walk on the first row with a larger id and records whether there is one.
void ListJournal::WalkAfter(std::int64_t id) {
    sqlite3_reset(m_walk);
    sqlite3_bind_int64(m_walk, 1, id);
    m_walkOnRow = sqlite3_step(m_walk) == SQLITE_ROW;
}

// An unknown or NULL kind makes the row Corrupt. NULL numbers read as 0. Unsigned fields go
// through int64 and back, so an inode above INT64_MAX is stored negative and restored bit for bit.
Result<FileAttributes, JournalError> ListJournal::ReadRow(sqlite3_stmt* row) const {
    FileAttributes a;
    const auto* kindText = reinterpret_cast<const char*>(sqlite3_column_text(row, 2));
    if (kindText == nullptr || !FileKindFromKey(kindText, a.kind))
        return MakeUnexpected(JournalError{JournalErrorCode::Corrupt, "a row of an unknown kind"});
    a.mode = static_cast<std::uint32_t>(sqlite3_column_int64(row, 3));
    a.owner = static_cast<std::uint32_t>(sqlite3_column_int64(row, 4));
    a.group = static_cast<std::uint32_t>(sqlite3_column_int64(row, 5));
    a.target = ColumnBytes(row, 6);
    a.inode = static_cast<std::uint64_t>(sqlite3_column_int64(row, 7));
    a.links = static_cast<std::uint64_t>(sqlite3_column_int64(row, 8));
    a.mtime = sqlite3_column_int64(row, 9);
    a.ctime = sqlite3_column_int64(row, 10);
    a.caps = ColumnBytes(row, 11);
    return a;
}

// Prepared once and reused, reset before binding and after stepping. The upsert keeps an existing
// row's id, so a changed item keeps its place in the walk order.
ListJournal::Outcome ListJournal::PutAttributes(std::string_view item, const FileAttributes& a) {
    if (m_put == nullptr &&
        sqlite3_prepare_v2(
            m_db,
            "INSERT INTO attributes(item, kind, mode, owner, grp, target, inode, links, mtime, "
            "ctime, caps) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11) ON CONFLICT(item) "
            "DO UPDATE SET kind = ?2, mode = ?3, owner = ?4, grp = ?5, target = ?6, inode = ?7, "
            "links = ?8, mtime = ?9, ctime = ?10, caps = ?11",
            -1, &m_put, nullptr) != SQLITE_OK)
        return MakeUnexpected(Error());
    sqlite3_reset(m_put);
    BindBytes(m_put, 1, item);
    sqlite3_bind_text(m_put, 2, FileKindKey(a.kind), -1, SQLITE_STATIC);
    sqlite3_bind_int64(m_put, 3, a.mode);
    sqlite3_bind_int64(m_put, 4, a.owner);
    sqlite3_bind_int64(m_put, 5, a.group);
    BindBytes(m_put, 6, a.target);
    sqlite3_bind_int64(m_put, 7, static_cast<sqlite3_int64>(a.inode));
    sqlite3_bind_int64(m_put, 8, static_cast<sqlite3_int64>(a.links));
    sqlite3_bind_int64(m_put, 9, a.mtime);
    sqlite3_bind_int64(m_put, 10, a.ctime);
    BindBytes(m_put, 11, a.caps);
    if (sqlite3_step(m_put) != SQLITE_DONE)
        return MakeUnexpected(Error());
    sqlite3_reset(m_put);
    return {};
}

// The walk is ended first, since the row it points at may be the one deleted.
ListJournal::Outcome ListJournal::RemoveAttributes(std::string_view item) {
    EndWalk();
    Statement remove(m_db, "DELETE FROM attributes WHERE item = ?1");
    if (!remove.Ok())
        return MakeUnexpected(Error());
    BindBytes(remove.Get(), 1, item);
    if (sqlite3_step(remove.Get()) != SQLITE_DONE)
        return MakeUnexpected(Error());
    return {};
}

// Any row already under the new name is deleted first to avoid the UNIQUE conflict. The renamed
// row keeps its id, and so its walk position. If from is absent, to is still removed and nothing
// is renamed.
ListJournal::Outcome ListJournal::MoveAttributes(std::string_view from, std::string_view to) {
    if (from == to)
        return {};
    if (Outcome removed = RemoveAttributes(to); !removed)
        return removed;
    Statement move(m_db, "UPDATE attributes SET item = ?2 WHERE item = ?1");
    if (!move.Ok())
        return MakeUnexpected(Error());
    BindBytes(move.Get(), 1, from);
    BindBytes(move.Get(), 2, to);
    if (sqlite3_step(move.Get()) != SQLITE_DONE)
        return MakeUnexpected(Error());
    return {};
}

// Empties all six tables; Fill runs this inside its transaction.
ListJournal::Outcome ListJournal::Clear() {
    return Run(
        "DELETE FROM attributes; DELETE FROM history; DELETE FROM left_out; DELETE FROM link_content; DELETE "
        "FROM link_places; DELETE FROM link_places_more;");
}

// Gives every stored name with its size and mtime, in whatever order SQLite returns them.
Result<std::vector<std::pair<std::string, LeftOutStamp>>, JournalError> ListJournal::LeftOutNames() {
    std::vector<std::pair<std::string, LeftOutStamp>> names;
    // A journal opened for reading only and made before names were kept has no such table.
    const auto has = HasTable("left_out");
    if (!has)
        return MakeUnexpected(has.Error());
    if (!*has)
        return names;
    Statement query(m_db, "SELECT path, size, mtime FROM left_out");
    if (!query.Ok())
        return MakeUnexpected(Error());
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(query.Get())) == SQLITE_ROW)
        names.emplace_back(ColumnBytes(query.Get(), 0), LeftOutStamp{sqlite3_column_int64(query.Get(), 1),
                                                                     sqlite3_column_int64(query.Get(), 2)});
    if (rc != SQLITE_DONE)
        return MakeUnexpected(Error());
    return names;
}

// Looks the name up among the tables in sqlite_master.
Result<bool, JournalError> ListJournal::HasTable(const char* name) {
    Statement query(m_db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1");
    if (!query.Ok())
        return MakeUnexpected(Error());
    sqlite3_bind_text(query.Get(), 1, name, -1, SQLITE_STATIC);
    if (sqlite3_step(query.Get()) != SQLITE_ROW)
        return MakeUnexpected(Error());
    return sqlite3_column_int64(query.Get(), 0) > 0;
}

// Upsert keyed by path: a name that is already stored gets the new size and mtime.
ListJournal::Outcome ListJournal::RememberLeftOut(std::string_view path, const LeftOutStamp& stamp) {
    Statement put(m_db,
                  "INSERT INTO left_out(path, size, mtime) VALUES(?1, ?2, ?3) ON CONFLICT(path) DO UPDATE "
                  "SET size = ?2, mtime = ?3");
    if (!put.Ok())
        return MakeUnexpected(Error());
    BindBytes(put.Get(), 1, path);
    sqlite3_bind_int64(put.Get(), 2, stamp.size);
    sqlite3_bind_int64(put.Get(), 3, stamp.mtime);
    if (sqlite3_step(put.Get()) != SQLITE_DONE)
        return MakeUnexpected(Error());
    return {};
}

// Serialises every row in item order as length-prefixed fields, so "ab" becomes "2:ab" and the
// mode 644 becomes "3:644". The prefix keeps fields apart: "1:a2:bc" differs from "2:ab1:c". The
// id is left out. The field order is item, kind, the seven numbers, target, caps.
Result<std::string, JournalError> ListJournal::AttributesBaseline() {
    Statement query(m_db, (std::string("SELECT ") + kColumns + " FROM attributes ORDER BY item").c_str());
    if (!query.Ok())
        return MakeUnexpected(Error());
    std::string out;
    const auto field = [&out](std::string_view bytes) {
        out += std::to_string(bytes.size());
        out += ':';
        out += bytes;
    };
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(query.Get())) == SQLITE_ROW) {
        auto row = ReadRow(query.Get());
        if (!row)
            return MakeUnexpected(row.Error());
        const FileAttributes& a = *row;
        field(ColumnView(query.Get(), 1));
        field(FileKindKey(a.kind));
        for (const std::int64_t number :
             {std::int64_t{a.mode}, std::int64_t{a.owner}, std::int64_t{a.group},
              static_cast<std::int64_t>(a.inode), static_cast<std::int64_t>(a.links), a.mtime, a.ctime})
            field(std::to_string(number));
        field(a.target);
        field(a.caps);
    }
    if (rc != SQLITE_DONE)
        return MakeUnexpected(Error());
    return out;
}

// Prepared once and reused, like the put statement.
ListJournal::Outcome ListJournal::AddHistory(const HistoryEntry& entry) {
    if (m_addHistory == nullptr &&
        sqlite3_prepare_v2(
            m_db, "INSERT INTO history(time, kind, item, old, new, cause) VALUES(?1, ?2, ?3, ?4, ?5, ?6)", -1,
            &m_addHistory, nullptr) != SQLITE_OK)
        return MakeUnexpected(Error());
    sqlite3_reset(m_addHistory);
    sqlite3_bind_int64(m_addHistory, 1, entry.time);
    BindBytes(m_addHistory, 2, entry.kind);
    BindBytes(m_addHistory, 3, entry.item);
    BindBytes(m_addHistory, 4, entry.oldValue);
    BindBytes(m_addHistory, 5, entry.newValue);
    BindBytes(m_addHistory, 6, entry.cause);
    if (sqlite3_step(m_addHistory) != SQLITE_DONE)
        return MakeUnexpected(Error());
    sqlite3_reset(m_addHistory);
    return {};
}

// Only entries strictly older than before go; an entry at exactly before stays.
ListJournal::Outcome ListJournal::PruneHistory(std::int64_t before) {
    Statement prune(m_db, "DELETE FROM history WHERE time < ?1");
    if (!prune.Ok())
        return MakeUnexpected(Error());
    sqlite3_bind_int64(prune.Get(), 1, before);
    if (sqlite3_step(prune.Get()) != SQLITE_DONE)
        return MakeUnexpected(Error());
    return {};
}

// since is inclusive. Ordering by id after time keeps entries of the same second in insertion
// order. A non-empty item must match the stored bytes exactly, unlike the suffix matching of
// HistoryOfFile.
Result<std::vector<HistoryEntry>, JournalError> ListJournal::History(const std::string& item,
                                                                     std::int64_t since) {
    Statement query(m_db, item.empty()
                              ? "SELECT time, kind, item, old, new, cause FROM history WHERE time >= ?1 "
                                "ORDER BY time, id"
                              : "SELECT time, kind, item, old, new, cause FROM history WHERE time >= ?1 "
                                "AND item = ?2 ORDER BY time, id");
    if (!query.Ok())
        return MakeUnexpected(Error());
    sqlite3_bind_int64(query.Get(), 1, since);
    if (!item.empty())
        BindBytes(query.Get(), 2, item);
    std::vector<HistoryEntry> entries;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(query.Get())) == SQLITE_ROW) {
        HistoryEntry& e = entries.emplace_back();
        e.time = sqlite3_column_int64(query.Get(), 0);
        e.kind = ColumnBytes(query.Get(), 1);
        e.item = ColumnBytes(query.Get(), 2);
        e.oldValue = ColumnBytes(query.Get(), 3);
        e.newValue = ColumnBytes(query.Get(), 4);
        e.cause = ColumnBytes(query.Get(), 5);
    }
    if (rc != SQLITE_DONE)
        return MakeUnexpected(Error());
    return entries;
}

// Entries that share a time stamp count as one scan, newest first. A scan that added no entries
// does not appear. A negative count means no limit to SQLite.
Result<std::vector<KeptScan>, JournalError> ListJournal::LastScans(int count) {
    Statement query(m_db, "SELECT time, COUNT(*) FROM history GROUP BY time ORDER BY time DESC LIMIT ?1");
    if (!query.Ok())
        return MakeUnexpected(Error());
    sqlite3_bind_int(query.Get(), 1, count);
    std::vector<KeptScan> scans;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(query.Get())) == SQLITE_ROW)
        scans.push_back({sqlite3_column_int64(query.Get(), 0), sqlite3_column_int(query.Get(), 1)});
    if (rc != SQLITE_DONE)
        return MakeUnexpected(Error());
    return scans;
}

// Missing carries no cause in its text; Failed falls through to the general wording.
std::string JournalErrorText(const std::string& path, const JournalError& error) {
    const std::string journal = "the journal " + path;
    switch (error.code) {
        case JournalErrorCode::Missing:
            return journal + " is missing";
        case JournalErrorCode::Locked:
            return journal + " is locked by another process (" + error.cause + ")";
        case JournalErrorCode::Corrupt:
            return journal + " is damaged or no journal (" + error.cause + ")";
        case JournalErrorCode::ReadOnly:
            return journal + " cannot be written (" + error.cause + ")";
        case JournalErrorCode::Failed:
            break;
    }
    return journal + " cannot be used (" + error.cause + ")";
}

// A journal without the table answers like one without the row: an empty optional.
Result<std::optional<LinkContentStamp>, JournalError> ListJournal::LinkContent(std::string_view item) {
    const auto has = HasTable("link_content");
    if (!has)
        return MakeUnexpected(has.Error());
    if (!*has)
        return std::optional<LinkContentStamp>();
    Statement query(m_db, "SELECT size, etag, modified, md5 FROM link_content WHERE item = ?1");
    if (!query.Ok())
        return MakeUnexpected(Error());
    BindBytes(query.Get(), 1, item);
    const int rc = sqlite3_step(query.Get());
    if (rc == SQLITE_DONE)
        return std::optional<LinkContentStamp>();
    if (rc != SQLITE_ROW)
        return MakeUnexpected(Error());
    return std::optional<LinkContentStamp>(
        LinkContentStamp{ColumnBytes(query.Get(), 0), ColumnBytes(query.Get(), 1),
                         ColumnBytes(query.Get(), 2), ColumnBytes(query.Get(), 3)});
}

ListJournal::Outcome ListJournal::PutLinkContent(std::string_view item, const LinkContentStamp& stamp) {
    Statement put(m_db,
                  "INSERT INTO link_content(item, size, etag, modified, md5) VALUES(?1, ?2, ?3, ?4, ?5) ON "
                  "CONFLICT(item) DO UPDATE SET size = ?2, etag = ?3, modified = ?4, md5 = ?5");
    if (!put.Ok())
        return MakeUnexpected(Error());
    BindBytes(put.Get(), 1, item);
    BindBytes(put.Get(), 2, stamp.size);
    BindBytes(put.Get(), 3, stamp.etag);
    BindBytes(put.Get(), 4, stamp.lastModified);
    BindBytes(put.Get(), 5, stamp.md5);
    if (sqlite3_step(put.Get()) != SQLITE_DONE)
        return MakeUnexpected(Error());
    return {};
}

// The link_places_more row decides whether the item has an entry at all. Places come back in their
// stored ord order.
Result<std::optional<LinkPlaces>, JournalError> ListJournal::FoundOn(std::string_view item) {
    const auto has = HasTable("link_places_more");
    if (!has)
        return MakeUnexpected(has.Error());
    if (!*has)
        return std::optional<LinkPlaces>();
    Statement more(m_db, "SELECT more FROM link_places_more WHERE item = ?1");
    Statement places(m_db, "SELECT page, line FROM link_places WHERE item = ?1 ORDER BY ord");
    if (!more.Ok() || !places.Ok())
        return MakeUnexpected(Error());
    BindBytes(more.Get(), 1, item);
    int rc = sqlite3_step(more.Get());
    if (rc == SQLITE_DONE)
        return std::optional<LinkPlaces>();
    if (rc != SQLITE_ROW)
        return MakeUnexpected(Error());
    LinkPlaces found;
    found.more = static_cast<int>(sqlite3_column_int64(more.Get(), 0));
    BindBytes(places.Get(), 1, item);
    while ((rc = sqlite3_step(places.Get())) == SQLITE_ROW)
        found.places.push_back(
            {ColumnBytes(places.Get(), 0), static_cast<int>(sqlite3_column_int64(places.Get(), 1))});
    if (rc != SQLITE_DONE)
        return MakeUnexpected(Error());
    return std::optional<LinkPlaces>(std::move(found));
}

// Both place tables are emptied together, so no item keeps places without its "more" row.
ListJournal::Outcome ListJournal::ClearFoundOn() {
    return Run("DELETE FROM link_places; DELETE FROM link_places_more;");
}

// Replaces the item's places: old places are deleted, the "more" count is upserted, and each place
// is inserted with its index as ord. There is no transaction of its own, so a failure midway
// leaves earlier steps in place unless the caller's transaction is rolled back.
ListJournal::Outcome ListJournal::PutFoundOn(std::string_view item, const LinkPlaces& found) {
    Statement clear(m_db, "DELETE FROM link_places WHERE item = ?1");
    Statement more(m_db,
                   "INSERT INTO link_places_more(item, more) VALUES(?1, ?2) ON CONFLICT(item) DO UPDATE SET "
                   "more = ?2");
    Statement place(m_db, "INSERT INTO link_places(item, ord, page, line) VALUES(?1, ?2, ?3, ?4)");
    if (!clear.Ok() || !more.Ok() || !place.Ok())
        return MakeUnexpected(Error());
    BindBytes(clear.Get(), 1, item);
    BindBytes(more.Get(), 1, item);
    sqlite3_bind_int64(more.Get(), 2, found.more);
    if (sqlite3_step(clear.Get()) != SQLITE_DONE || sqlite3_step(more.Get()) != SQLITE_DONE)
        return MakeUnexpected(Error());
    for (std::size_t i = 0; i < found.places.size(); ++i) {
        sqlite3_reset(place.Get());
        BindBytes(place.Get(), 1, item);
        sqlite3_bind_int64(place.Get(), 2, static_cast<sqlite3_int64>(i));
        BindBytes(place.Get(), 3, found.places[i].page);
        sqlite3_bind_int64(place.Get(), 4, found.places[i].line);
        if (sqlite3_step(place.Get()) != SQLITE_DONE)
            return MakeUnexpected(Error());
    }
    return {};
}
