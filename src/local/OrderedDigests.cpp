#include "local/OrderedDigests.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include "local/DigestIo.h"
#include "local/DigestPool.h"
#include "local/LaneBlocks.h"
#include "local/Md5Method.h"
#include "local/RecordedEntry.h"
#include "local/WholeFileDigest.h"

namespace {
// Files up to this many blocks are digested whole by one worker; larger ones block by block.
constexpr std::int64_t kWholeFileBlocks = WholeFileBatch::kWholeFileBlocks;
// Rows handed to a worker at once, and kept ahead per worker. A size is one system call: sizes
// go in larger batches, so the hand-overs cost less than the looks.
constexpr std::size_t kBatchRows = 8;
constexpr std::size_t kAheadRows = 32;
constexpr std::size_t kSizeBatchRows = 128;
constexpr std::size_t kSizeAheadRows = 2048;
}  // namespace

// A row is taken by whichever thread sets started first, and handed over by done: no lock per
// row, where a lock taken and woken by three threads for every small file cost more than the
// look at the file.
struct OrderedDigests::Job {
    int row = 0;
    std::string path;
    bool onCaller = false;             // measured on the calling thread when asked (no pool)
    std::atomic<bool> started{false};  // taken by a worker or by the calling thread
    std::atomic<bool> done{false};     // the fields below are set (stored last, with release)
    std::string size;
    FileFault sizeFault;  // why the file has no size
    bool large = false;   // the DVXN is left to ComputeDvxn on the calling thread
    bool entry = false;   // a link or special file measured by its attributes: no size, no DVXN
    DigestOutcome outcome;
    std::optional<FileAttributes> attributes;
};

namespace {
using Look = OrderedDigests::Attributes;

// The size in the look that gives the attributes: one system call per file, not three.
std::int64_t MeasureSizeAndAttributes(OrderedDigests::Job& job, Look look) {
    struct stat st {};
    const FolderAndName at = FolderHandleCache::Resolve(job.path);
    if (::fstatat(at.folder, at.name, &st, look == Look::OfEntry ? AT_SYMLINK_NOFOLLOW : 0) != 0) {
        job.sizeFault = StatFault(errno);
    } else {
        job.attributes = FileAttributesOfLook(st, at.folder, at.name, job.path, look == Look::OfTarget);
        job.entry = look == Look::OfEntry && IsRecordedEntry(job.attributes->kind);
        if (!job.entry && !S_ISREG(st.st_mode))
            job.sizeFault = FileFault{FileFaultCode::NotRegular, 0};
    }
    const std::int64_t size =
        job.sizeFault.code == FileFaultCode::None && !job.entry ? static_cast<std::int64_t>(st.st_size) : 0;
    job.size = std::to_string(size);
    return size;
}

// The size first, then the digest with that size, as when the row is reached.
// A file without a size measures 0, as FileSize64 gives it; the fault tells why.
std::int64_t MeasureSize(OrderedDigests::Job& job, Look look) {
    if (look != Look::None)
        return MeasureSizeAndAttributes(job, look);
    const Result<std::int64_t, FileFault> measured = MeasureFileSize(job.path);
    job.sizeFault = measured ? FileFault{} : measured.Error();
    const std::int64_t size = measured ? *measured : 0;
    job.size = std::to_string(size);
    return size;
}

void Measure(OrderedDigests::Job& job, const Md5Method& md5, bool sizeOnly, Look look) {
    const std::int64_t size = MeasureSize(job, look);
    if (sizeOnly || job.entry)
        return;
    job.large = size > kWholeFileBlocks * kDigestBlockSize;
    if (!job.large)
        job.outcome = DigestWholeFile(job.path, size, md5, job.sizeFault.code == FileFaultCode::None);
}
}  // namespace

// A batch's rows, one allocation; the rows ahead point into it and keep it.
struct OrderedDigests::Batch {
    explicit Batch(std::size_t capacity) : jobs(std::make_unique<Job[]>(capacity)) {}
    std::unique_ptr<Job[]> jobs;
    std::size_t count = 0;
};

struct OrderedDigests::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    const Md5Method* md5 = nullptr;  // the owner's, kept until every job has finished with it
    bool sizesOnly = false;
    Look look = Look::None;
    int inFlight = 0;  // batches submitted and not finished (under the mutex)
    std::atomic<bool> cancelled{false};
    std::atomic<int> waiting{0};  // the calling thread sleeps on changed until a row is done

    // A worker's rows, those no other thread has begun. With MD5 lanes the small files of the
    // batch are read first and hashed together, and handed over when their hashes are made.
    void MeasureBatch(Batch& batch, bool dropped) {
        const bool lanes = !sizesOnly && *md5 && BlocksPerLaneRun() > 1;
        std::optional<WholeFileBatch> files;
        std::vector<Job*> pending;
        const auto hashPending = [&] {
            if (files)
                files->Hash();
            for (Job* job : pending)
                Finished(*job);
            pending.clear();
        };
        for (std::size_t i = 0; i < batch.count; ++i) {
            Job& job = batch.jobs[i];
            // Cancelled, dropped by the pool (the calling thread then measures the rows itself
            // when it comes to them), or the calling thread got to this one first.
            if (dropped || cancelled.load())
                break;
            if (job.started.exchange(true))
                continue;
            if (!lanes) {
                Measure(job, *md5, sizesOnly, look);
                Finished(job);
                continue;
            }
            const std::int64_t size = MeasureSize(job, look);
            job.large = size > kWholeFileBlocks * kDigestBlockSize;
            if (job.large || job.entry) {
                Finished(job);
                continue;
            }
            if (!files)
                files.emplace(*md5);
            if (!files->Fits(size))
                hashPending();
            files->Read(job.path, size, job.sizeFault.code == FileFaultCode::None, job.outcome);
            pending.push_back(&job);
        }
        hashPending();
    }

    // A job finished: the calling thread is woken only when it sleeps. Its count and the job's
    // done are both sequentially consistent, so either it sees done before it sleeps or the
    // worker sees it waiting.
    void Finished(Job& job) {
        job.done.store(true);
        if (waiting.load() == 0)
            return;
        { std::lock_guard lock(mutex); }
        changed.notify_all();
    }
};

OrderedDigests::OrderedDigests(const RunContext& context, int rows, PathOf pathOf, bool sizesOnly,
                               Attributes attributes)
    : m_context(context),
      m_pool(context.pool),
      m_rows(rows),
      // With MD5 lanes a batch holds four files per lane: a lane whose file ends takes the next
      // while the others go on, so few lanes idle until the batch's last files.
      m_batchRows(sizesOnly ? kSizeBatchRows : std::max<std::size_t>(kBatchRows, 4 * BlocksPerLaneRun())),
      m_aheadRows(sizesOnly ? kSizeAheadRows : kAheadRows * m_batchRows / kBatchRows),
      m_pathOf(std::move(pathOf)),
      m_shared(std::make_shared<Shared>()) {
    if (m_pool != nullptr && !sizesOnly)
        m_md5 = Md5Method::Shared();
    m_shared->md5 = &m_md5;
    m_shared->sizesOnly = sizesOnly;
    m_shared->look = attributes;
}

OrderedDigests::~OrderedDigests() {
    std::unique_lock lock(m_shared->mutex);
    m_shared->cancelled = true;
    m_shared->changed.wait(lock, [this] { return m_shared->inFlight == 0; });
}

void OrderedDigests::TopUp(int row) {
    // Enough rows ahead to keep every worker busy while the rows are recorded one by one.
    const std::size_t ahead = m_aheadRows * static_cast<std::size_t>(m_pool->Threads());
    m_nextRow = std::max(m_nextRow, row);
    // Rows go to the workers a batch at a time: one hand-over per batch, not per small file.
    if (!m_ahead.empty() && m_ahead.size() + m_batchRows > ahead)
        return;
    std::shared_ptr<Batch> batch;
    while (m_nextRow < m_rows && m_ahead.size() < ahead) {
        const int next = m_nextRow++;
        std::optional<std::string> path = m_pathOf(next);
        if (!path)
            continue;
        if (!batch)
            batch = std::make_shared<Batch>(m_batchRows);
        Job& job = batch->jobs[batch->count++];
        job.row = next;
        job.path = std::move(*path);
        m_ahead.push_back(std::shared_ptr<Job>(batch, &job));
        if (batch->count == m_batchRows)
            Submit(std::exchange(batch, nullptr));
    }
    if (batch)
        Submit(std::exchange(batch, nullptr));
}

void OrderedDigests::Submit(std::shared_ptr<Batch> batch) {
    {
        std::lock_guard lock(m_shared->mutex);
        ++m_shared->inFlight;
    }
    m_pool->Submit([shared = m_shared, batch = std::move(batch)](bool dropped) {
        shared->MeasureBatch(*batch, dropped);
        std::lock_guard lock(shared->mutex);
        --shared->inFlight;
        shared->changed.notify_all();
    });
}

OrderedDigests::Job* OrderedDigests::Unstarted() const {
    // From the back: the workers take their rows from the front.
    for (auto it = m_ahead.rbegin(); it != m_ahead.rend(); ++it)
        if (!(*it)->started.load())
            return it->get();
    return nullptr;
}

std::string OrderedDigests::Size(int row) {
    if (m_pool != nullptr) {
        // Rows passed over (after Stop, say) are no longer wanted.
        while (!m_ahead.empty() && m_ahead.front()->row < row)
            m_ahead.pop_front();
        if (m_ahead.empty() || m_ahead.front()->row != row)
            TopUp(row);
        if (!m_ahead.empty() && m_ahead.front()->row == row) {
            m_current = m_ahead.front();
            m_ahead.pop_front();
            TopUp(row + 1);
            Job& job = *m_current;
            while (!job.done.load()) {
                // No worker has got to it yet: measuring it here beats waiting for one. While a
                // worker measures it, a later row nobody has begun is measured here instead of
                // sleeping until the row is ready.
                Job* here = job.started.load() ? Unstarted() : &job;
                if (here == nullptr) {
                    std::unique_lock lock(m_shared->mutex);
                    ++m_shared->waiting;
                    WaitUntilReady(lock, m_shared->changed, [&job] { return job.done.load(); });
                    --m_shared->waiting;
                    break;
                }
                if (here->started.exchange(true))
                    continue;  // a worker took it meanwhile
                Measure(*here, m_md5, m_shared->sizesOnly, m_shared->look);
                here->done.store(true);
            }
            m_fault = job.sizeFault;
            return job.size;
        }
    }
    // No pool, or a row the list gave no path for: measured here and now.
    m_current = std::make_shared<Job>();
    m_current->row = row;
    m_current->path = m_pathOf(row).value_or(std::string());
    m_current->onCaller = true;
    MeasureSize(*m_current, m_shared->look);
    m_fault = m_current->sizeFault;
    return m_current->size;
}

const std::optional<FileAttributes>& OrderedDigests::RowAttributes() const {
    static const std::optional<FileAttributes> none;
    return m_current ? m_current->attributes : none;
}

std::string OrderedDigests::Dvxn(DigestObserver* observer) {
    if (!m_current || m_current->entry)
        return {};
    const Job& job = *m_current;
    Result<std::string, FileFault> dvxn = job.onCaller || job.large
                                              ? DigestFile(job.path, job.size, observer, m_context)
                                              : ReplayDvxn(job.outcome, job.size, observer, m_context);
    m_fault = dvxn ? FileFault{} : dvxn.Error();
    return dvxn ? std::move(*dvxn) : std::string();
}
