#include "core/pix/ParallelWrite.h"

#include "core/pix/BmpWriter.h"
#include "core/pix/FileReplacement.h"
#include "core/pix/FileTrust.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace quill {

namespace {

// Above this a frame is streamed rather than encoded whole: the file is then
// never held twice, and a small frame still goes out in one write.
constexpr qint64 kWholeFrameLimit = qint64(1) << 20;

// Files made in one folder are created one at a time by the file system, so
// past a few threads only the encoding gains, and a busy machine loses: on
// 15 cores, 4 threads wrote 2,000 small BMPs or PNGs at least as fast as 15.
constexpr int kDefaultThreads = 4;

// How often the calling thread tells the progress: often enough for a
// progress bar, seldom enough that waking it costs nothing beside the files.
constexpr std::chrono::milliseconds kReportEvery{20};
// A window processes its events in the progress call, so while one slow file
// (a huge frame, a pipe, a network disk) holds the count still it is told
// again this often.
constexpr std::chrono::milliseconds kTellStillEvery{100};
// A pool thread begins within microseconds, or a few milliseconds on a busy
// machine; none begun after this long, there is none to be had.
constexpr std::chrono::milliseconds kNoWorkerAfter{250};

Status writeOne(const FileJob& job, FolderVerdicts& folders, QByteArrayView made = {})
{
    FileReplacement file(job.path, &folders);
    if (Status opened = file.open(); !opened)
        return opened;
    if (job.write) {
        if (Status written = job.write(file.device()); !written)
            return written;
    } else if (file.device().write(made.data(), made.size()) != made.size()) {
        return Error{QStringLiteral("Cannot write %1: %2").arg(job.path, file.device().errorString())};
    }
    return file.commit();
}

// The shared state of one batch. Jobs are taken in order by an atomic
// counter and written in that order, so when the batch stops the jobs done
// are a prefix of them: a cancel leaves the first files whole.
//
// Files of one folder are created one at a time by the file system anyway,
// and threads that wait for it in the kernel spin on its lock. So the files
// are made on every worker but written by one at a time (under m_files):
// a made file waits in m_made for its turn, and the worker that makes the
// file whose turn it is writes it and every one waiting after it, while the
// others go on making theirs.
class Batch {
public:
    Batch(const QList<FileJob>& jobs, bool keepGoing) : m_jobs(jobs), m_total(int(jobs.size())), m_keepGoing(keepGoing) {}

    static Result<ParallelWriteReport> run(const std::shared_ptr<Batch>& batch, int threads, const WriteProgress& progress);

private:
    void begin();
    void work();
    bool over() const;
    Result<ParallelWriteReport> report();
    void take(int job);
    void streamInTurn(int job);
    void writeWaiting();
    void finished(int job, const Status& status);
    void stop();
    void reportUntilDone(const WriteProgress& progress);

    const QList<FileJob>& m_jobs;
    const int m_total;
    const bool m_keepGoing;
    std::atomic<int> m_next{0};
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::mutex m_files;
    // A batch writes into one folder or a few: each one's links are judged once.
    FolderVerdicts m_folders;
    std::mutex m_madeMutex;
    std::condition_variable m_turn;   // with m_madeMutex: a file was written, or the batch stopped
    std::condition_variable m_room;   // with m_madeMutex: few made files wait now, or the batch stopped
    std::map<int, std::optional<QByteArray>> m_made; // guarded by m_madeMutex, like m_turnOf; none: not made, told already
    int m_turnOf = 0;                 // the job whose file is written next
    std::condition_variable m_changed;
    int m_done = 0;    // guarded by m_mutex, like the three below
    int m_running = 0; // workers begun and not yet returned
    bool m_anyBegun = false;
    bool m_closed = false; // the call has returned: a worker begun later takes no job
    int m_failedAt = INT_MAX;
    QString m_error;
    QList<JobFailure> m_failures; // with m_keepGoing
};

// Made files waiting beyond this hold the workers back until some are
// written: memory stays bounded when the disk is slow.
constexpr size_t kMostMadeWaiting = 64;

// A pool's worker, which may begin late, or (a pool left in a bad state,
// say) never.
void Batch::begin()
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_closed)
            return;
        ++m_running;
        m_anyBegun = true;
    }
    work();
}

// With m_mutex held: every job is taken, or none will be, and no worker is left.
bool Batch::over() const
{
    return m_running == 0 && (m_next.load() >= m_total || m_stop.load());
}

void Batch::work()
{
    while (!m_stop.load()) {
        {
            std::unique_lock lock(m_madeMutex);
            m_room.wait(lock, [&] { return m_made.size() < kMostMadeWaiting || m_stop.load(); });
        }
        const int job = m_next.fetch_add(1);
        if (job >= m_total)
            break;
        take(job);
    }
    const std::lock_guard lock(m_mutex);
    --m_running;
    m_changed.notify_one();
}

void Batch::take(int job)
{
    const FileJob& file = m_jobs[job];
    if (file.write || !file.make)
        return streamInTurn(job);
    Result<QByteArray> made = file.make();
    // A file that cannot be made is told at once; its turn passes when it comes.
    if (!made)
        finished(job, made.failure());
    bool mine = false;
    {
        const std::lock_guard lock(m_madeMutex);
        m_made.emplace(job, made ? std::optional<QByteArray>(std::move(made).value()) : std::nullopt);
        mine = job == m_turnOf;
    }
    // The worker that made the file whose turn it is waits for the writer's
    // lock; any other writes only if the lock is free.
    std::unique_lock files(m_files, std::defer_lock);
    if (mine)
        files.lock();
    else if (!files.try_lock())
        return;
    writeWaiting();
}

// A file too large to be made in memory is written into as it is made, by
// the worker that took it, once the files before it are written.
void Batch::streamInTurn(int job)
{
    {
        std::unique_lock lock(m_madeMutex);
        m_turn.wait(lock, [&] { return m_turnOf == job || m_stop.load(); });
        if (m_turnOf != job)
            return; // stopped before its turn: never begun
    }
    const std::lock_guard files(m_files);
    finished(job, writeOne(m_jobs[job], m_folders));
    {
        const std::lock_guard lock(m_madeMutex);
        ++m_turnOf;
    }
    m_turn.notify_all();
    writeWaiting();
}

// With m_files held: the waiting files whose turn has come, in turn, until
// the next is not made yet. After a stop none is begun.
void Batch::writeWaiting()
{
    for (;;) {
        std::optional<QByteArray> bytes;
        int job = 0;
        {
            const std::lock_guard lock(m_madeMutex);
            const auto next = m_made.find(m_turnOf);
            if (next == m_made.end() || m_stop.load())
                return;
            job = next->first;
            bytes = std::move(next->second);
            m_made.erase(next);
        }
        if (bytes)
            finished(job, writeOne(m_jobs[job], m_folders, *bytes));
        bool room = false;
        {
            const std::lock_guard lock(m_madeMutex);
            ++m_turnOf;
            room = m_made.size() == kMostMadeWaiting / 2;
        }
        m_turn.notify_all();
        // Held-back workers go on once half the waiting files are out, not one by one.
        if (room)
            m_room.notify_all();
    }
}

// No file is begun from now on; workers waiting for a turn give it up.
void Batch::stop()
{
    m_stop.store(true);
    {
        const std::lock_guard lock(m_madeMutex);
    }
    m_turn.notify_all();
    m_room.notify_all();
}

void Batch::finished(int job, const Status& status)
{
    const std::lock_guard lock(m_mutex);
    if (status.ok()) {
        ++m_done;
    } else if (m_keepGoing) {
        m_failures.append({job, status.error()});
    } else {
        if (job < m_failedAt) {
            m_failedAt = job;
            m_error = status.error();
        }
        stop();
    }
}

void Batch::reportUntilDone(const WriteProgress& progress)
{
    using Clock = std::chrono::steady_clock;
    int reported = 0;
    const Clock::time_point started = Clock::now();
    Clock::time_point told = started;
    std::unique_lock lock(m_mutex);
    for (;;) {
        const bool allReturned = m_changed.wait_for(lock, kReportEvery, [&] { return over(); });
        // The pool had no thread after all: this one writes the batch, and
        // tells the progress once it is done.
        if (!allReturned && !m_anyBegun && Clock::now() - started >= kNoWorkerAfter) {
            ++m_running;
            m_anyBegun = true;
            lock.unlock();
            work();
            lock.lock();
            continue;
        }
        const bool still = !allReturned && Clock::now() - told >= kTellStillEvery;
        // Not told after a cancel or a failure: the caller has its answer.
        if (progress && (m_done != reported || still) && !m_stop.load()) {
            reported = m_done;
            lock.unlock();
            const bool goOn = progress(reported, m_total);
            told = Clock::now();
            lock.lock();
            if (!goOn)
                stop();
            continue; // the last count is told before the batch ends
        }
        if (allReturned) {
            m_closed = true;
            return;
        }
    }
}

// The workers run on Qt's shared pool, whose threads outlive the batch: each
// holds the batch until its last touch of it, so the batch is freed by
// whichever lets go last, never under a worker still unlocking its mutex.
// A worker the pool has no thread for is never begun; with none at all (the
// pool full, or the caller one of its threads on a one-core machine) the
// calling thread writes the batch itself and tells the progress once done.
// The pool cannot tell a thread that failed to start: a batch none of whose
// workers has begun a while after it was handed to them is written the same
// way, and a worker that begins after the call returned takes nothing.
Result<ParallelWriteReport> Batch::run(const std::shared_ptr<Batch>& batch, int threads, const WriteProgress& progress)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    int started = 0;
    for (int t = 0; t < threads; ++t)
        started += pool->tryStart([batch] { batch->begin(); }) ? 1 : 0;
    if (started == 0)
        batch->begin();
    batch->reportUntilDone(progress);
    return batch->report();
}

// Once every worker has returned.
Result<ParallelWriteReport> Batch::report()
{
    if (m_failedAt != INT_MAX)
        return Error{m_error};
    std::sort(m_failures.begin(), m_failures.end(), [](const JobFailure& a, const JobFailure& b) { return a.job < b.job; });
    const bool cancelled = m_done + int(m_failures.size()) < m_total;
    return ParallelWriteReport{m_done, cancelled, m_failures};
}

} // namespace

Result<ParallelWriteReport> writeFilesInParallel(const QList<FileJob>& jobs, const ParallelWriteOptions& options)
{
    if (jobs.isEmpty())
        return ParallelWriteReport{};
    const int wanted = options.threads > 0 ? options.threads : std::min(QThread::idealThreadCount(), kDefaultThreads);
    return Batch::run(std::make_shared<Batch>(jobs, options.keepGoing), std::clamp(wanted, 1, int(jobs.size())), options.progress);
}

FileJob bmpFrameJob(const QString& path, QByteArrayView pixBytes, const FrameLocation& frame, QByteArrayView colourTable)
{
    if (frame.pixelCount() > kWholeFrameLimit)
        return {path, [pixBytes, frame, colourTable](QIODevice& out) { return writeBmpFrame(out, pixBytes, frame, colourTable); }, {}};
    return {path, {}, [pixBytes, frame, colourTable]() -> Result<QByteArray> { return encodeBmpFrame(pixBytes, frame, colourTable); }};
}

} // namespace quill
