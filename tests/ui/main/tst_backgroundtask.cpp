/*
 * Checks that BackgroundTask runs its pieces in order on another thread, and that both wait() and
 * the destructor hold until the work is done.
 */
#include "ui/main/BackgroundTask.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace quill;
using namespace std::chrono_literals;

class TestBackgroundTask : public QObject {
    Q_OBJECT

private slots:
    void piecesRunOneAfterAnotherOffTheCallersThread();
    void endingWaitsForTheWork();
};

// tmp.bmp written by a slow piece must not land after a later piece's.
void TestBackgroundTask::piecesRunOneAfterAnotherOffTheCallersThread()
{
    std::atomic<bool> firstEnded = false;
    std::atomic<bool> secondSawFirstEnded = false;
    std::thread::id ranOn;
    BackgroundTask task;
    // The delay gives the second piece ample time to overtake if the two ran side by side.
    task.start([&] {
        std::this_thread::sleep_for(150ms);
        firstEnded = true;
    });
    task.start([&] {
        secondSawFirstEnded = firstEnded.load();
        ranOn = std::this_thread::get_id();
    });
    task.wait();
    QVERIFY(secondSawFirstEnded);
    // A default id stands for no thread, so this shows that the second piece ran at all.
    QVERIFY(ranOn != std::thread::id());
    QVERIFY(ranOn != std::this_thread::get_id());
}

void TestBackgroundTask::endingWaitsForTheWork()
{
    std::atomic<bool> ended = false;
    {
        // The inner scope destroys the task while its piece still sleeps; the flag outlives it.
        BackgroundTask task;
        task.start([&] {
            std::this_thread::sleep_for(150ms);
            ended = true;
        });
    }
    QVERIFY(ended);
}

QTEST_MAIN(TestBackgroundTask)
#include "tst_backgroundtask.moc"
