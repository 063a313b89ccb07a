#include "core/pix/ParallelWrite.h"

#include "core/pix/BmpWriter.h"
#include "core/pix/FileReplacement.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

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

Status writeOne(const FileJob& job)
{
    FileReplacement file(job.path);
    if (Status opened = file.open(); !opened)
        return opened;
    if (Status written = job.write(file.device()); !written)
        return written;
    return file.commit();
}

// The shared state of one batch. Jobs are taken in order by an atomic
// counter and a taken job is always finished, so when the batch stops the
// jobs done are exactly those before the counter: a cancel leaves a prefix.
class Batch {
public:
    Batch(const QList<FileJob>& jobs, bool keepGoing) : m_jobs(jobs), m_total(int(jobs.size())), m_keepGoing(keepGoing) {}

    void work();
    Result<ParallelWriteReport> run(int threads, const WriteProgress& progress);

private:
    void finished(int job, const Status& status);
    void reportUntilDone(const WriteProgress& progress);

    const QList<FileJob>& m_jobs;
    const int m_total;
    const bool m_keepGoing;
    std::atomic<int> m_next{0};
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_done = 0;    // guarded by m_mutex, like the three below
    int m_running = 0; // workers not yet returned
    int m_failedAt = INT_MAX;
    QString m_error;
    QList<JobFailure> m_failures; // with m_keepGoing
};

void Batch::work()
{
    while (!m_stop.load()) {
        const int job = m_next.fetch_add(1);
        if (job >= m_total)
            break;
        finished(job, writeOne(m_jobs[job]));
    }
    const std::lock_guard lock(m_mutex);
    --m_running;
    m_changed.notify_one();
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
        m_stop.store(true);
    }
}

void Batch::reportUntilDone(const WriteProgress& progress)
{
    using Clock = std::chrono::steady_clock;
    int reported = 0;
    Clock::time_point told = Clock::now();
    std::unique_lock lock(m_mutex);
    for (;;) {
        const bool allReturned = m_changed.wait_for(lock, kReportEvery, [&] { return m_running == 0; });
        const bool still = !allReturned && Clock::now() - told >= kTellStillEvery;
        // Not told after a cancel or a failure: the caller has its answer.
        if (progress && (m_done != reported || still) && !m_stop.load()) {
            reported = m_done;
            lock.unlock();
            const bool goOn = progress(reported, m_total);
            told = Clock::now();
            lock.lock();
            if (!goOn)
                m_stop.store(true);
            continue; // the last count is told before the batch ends
        }
        if (allReturned)
            return;
    }
}

Result<ParallelWriteReport> Batch::run(int threads, const WriteProgress& progress)
{
    std::vector<std::thread> workers;
    workers.reserve(size_t(threads));
    {
        const std::lock_guard lock(m_mutex);
        m_running = threads;
    }
    for (int t = 0; t < threads; ++t) {
        try {
            workers.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // No thread to spare: the batch goes on with those it has, or on
            // this one alone, and the progress is told once it is done.
            const std::lock_guard lock(m_mutex);
            m_running -= threads - t;
            break;
        }
    }
    if (workers.empty()) {
        {
            const std::lock_guard lock(m_mutex);
            m_running = 1;
        }
        work();
    }
    reportUntilDone(progress);
    for (std::thread& worker : workers)
        worker.join();
    if (m_failedAt != INT_MAX)
        return Error{m_error};
    std::sort(m_failures.begin(), m_failures.end(), [](const JobFailure& a, const JobFailure& b) { return a.job < b.job; });
    const bool cancelled = m_done + int(m_failures.size()) < m_total;
    return ParallelWriteReport{m_done, cancelled, m_failures};
}

// A PNG encoder takes a few hundred kilobytes of working memory per frame,
// which glibc maps and unmaps each time; with several threads every unmap
// stops all the others' processors (2,000 PNGs took three times as long).
// Kept in the heap instead, the blocks are reused. Set once, for the process.
void keepEncoderMemoryInHeap()
{
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 1 << 20);
        mallopt(M_TRIM_THRESHOLD, 32 << 20);
    });
#endif
}

} // namespace

Result<ParallelWriteReport> writeFilesInParallel(const QList<FileJob>& jobs, const ParallelWriteOptions& options)
{
    if (jobs.isEmpty())
        return ParallelWriteReport{};
    const int wanted = options.threads > 0 ? options.threads : std::min(QThread::idealThreadCount(), kDefaultThreads);
    keepEncoderMemoryInHeap();
    Batch batch(jobs, options.keepGoing);
    return batch.run(std::clamp(wanted, 1, int(jobs.size())), options.progress);
}

FileJob bmpFrameJob(const QString& path, QByteArrayView pixBytes, const FrameLocation& frame, QByteArrayView colourTable)
{
    return {path, [path, pixBytes, frame, colourTable](QIODevice& out) -> Status {
                if (frame.pixelCount() > kWholeFrameLimit)
                    return writeBmpFrame(out, pixBytes, frame, colourTable);
                const QByteArray bmp = encodeBmpFrame(pixBytes, frame, colourTable);
                if (out.write(bmp) != bmp.size())
                    return Error{QStringLiteral("Cannot write %1: %2").arg(path, out.errorString())};
                return {};
            }};
}

} // namespace quill
