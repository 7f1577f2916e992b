#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/FileAttributes.h"
#include "base/RunContext.h"
#include "local/Digest.h"
#include "local/FolderHandleCache.h"
#include "local/Md5Method.h"

// Size and DVXN of the files of a list of rows, measured a few rows ahead on the digest pool
// and handed back strictly in row order on the calling thread, so rows are recorded, shown and
// written exactly as when each file is measured when its row is reached. A file of more than a
// few blocks is left to ComputeDvxn on the calling thread, which spreads its blocks over the
// pool. Without a pool in the context every row is measured when asked, one at a time. Sizes
// only (a quick scan) reads no contents: the workers make the one look per file.
class OrderedDigests {
public:
    // What the look at each file also gives: nothing; the entry's own attributes, with links and
    // special files (a list that records them) neither opened nor followed; or the attributes of
    // what the entry leads to. Taken in the same look as the size, on the worker.
    enum class Attributes { None, OfEntry, OfTarget };

    // The path of a row's file, or nullopt for a row that is not measured (a comment row).
    using PathOf = std::function<std::optional<std::string>(int row)>;

    // The context's stop token is tested as ComputeDvxn tests it.
    OrderedDigests(const RunContext& context, int rows, PathOf pathOf, bool sizesOnly = false,
                   Attributes attributes = Attributes::None);
    // Drops the rows not begun and waits for those in hand.
    ~OrderedDigests();
    OrderedDigests(const OrderedDigests&) = delete;
    OrderedDigests& operator=(const OrderedDigests&) = delete;

    // FileSize64's text for the row's file. Rows are asked in increasing order; a row whose file
    // is still being measured is waited for.
    std::string Size(int row);
    // The DVXN of the row whose size was asked last, measured with that size: what ComputeDvxn
    // gives, with the same progress reports and the same stop tests. Not for sizes only.
    std::string Dvxn(DigestObserver* observer);
    // Why the row asked last has no size (after Size: missing, not a regular file...) or no DVXN
    // (after Dvxn: also permission denied, a failed read...); code None when it has them.
    FileFault Fault() const { return m_fault; }
    // The attributes of the row asked last, when asked for and its entry could be looked at. With
    // OfEntry, a link or special file has them and no size, and is never digested.
    const std::optional<FileAttributes>& RowAttributes() const;

    struct Job;

private:
    struct Shared;
    struct Batch;
    void TopUp(int row);
    void Submit(std::shared_ptr<Batch> batch);
    // The last row ahead that no thread has begun (read under the mutex), or none.
    Job* Unstarted() const;

    RunContext m_context;
    DigestPool* m_pool;
    int m_rows;
    std::size_t m_batchRows;  // rows handed to a worker at once
    std::size_t m_aheadRows;  // rows submitted ahead of the one recorded
    PathOf m_pathOf;
    // Taken and released on the calling thread: the workers never fetch or free the method.
    Md5Method m_md5;
    std::shared_ptr<Shared> m_shared;
    std::deque<std::shared_ptr<Job>> m_ahead;  // submitted, in row order
    int m_nextRow = 0;                         // the first row not yet looked at for submitting
    std::shared_ptr<Job> m_current;
    FileFault m_fault;
    // The rows this thread measures itself are looked up by name in their folder too.
    FolderHandleCache::Scope m_lookups;
};
