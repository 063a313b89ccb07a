/*
 * Checks that BackgroundWrite makes its bytes off the caller's thread, writes them in the order
 * started, finishes before it is destroyed and reports a failure on the context's thread. A write
 * is given a path, a function that makes the bytes, a context object and a function for failures,
 * which may be empty.
 */
#include "ui/main/BackgroundWrite.h"
#include "support/Fixtures.h"

#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <thread>

using namespace quill;
using namespace std::chrono_literals;
using quill::test::readFileOrFail;

namespace {

// The bytes and the delay are captured by value, so the function can run after the caller's
// arguments are gone.
BackgroundWrite::Make slowly(const QByteArray& bytes, std::chrono::milliseconds delay)
{
    return [bytes, delay] {
        std::this_thread::sleep_for(delay);
        return bytes;
    };
}

} // namespace

class TestBackgroundWrite : public QObject {
    Q_OBJECT

private slots:
    void writesOffTheCallersThreadInOrder();
    void endingWaitsForTheWrite();
    void failureReachesTheContextsThread();
};

// A slow write started first must not land after a quick one started later.
void TestBackgroundWrite::writesOffTheCallersThreadInOrder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tmp.bmp"));
    QObject context;
    std::atomic<bool> firstMade = false;
    std::thread::id madeOn;
    BackgroundWrite write;
    // Without ordering, this write would land 150 ms late and leave "first" in the file.
    write.start(path, [&firstMade] {
        std::this_thread::sleep_for(150ms);
        firstMade = true;
        return QByteArray("first");
    }, &context, {});
    write.start(path, [&madeOn] { madeOn = std::this_thread::get_id(); return QByteArray("second"); }, &context, {});
    write.wait();
    QVERIFY(firstMade);
    QCOMPARE(readFileOrFail(path), QByteArray("second"));
    QVERIFY(madeOn != std::this_thread::get_id());
}

void TestBackgroundWrite::endingWaitsForTheWrite()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tmp.bmp"));
    QObject context;
    {
        BackgroundWrite write;
        // One MiB (1 << 20 bytes), compared in full below, so a write cut short by the destructor
        // would be noticed.
        write.start(path, slowly(QByteArray(1 << 20, 'w'), 150ms), &context, {});
    }
    QCOMPARE(readFileOrFail(path), QByteArray(1 << 20, 'w'));
}

void TestBackgroundWrite::failureReachesTheContextsThread()
{
    QTemporaryDir dir;
    // The parent folder does not exist, so the file cannot be opened for writing.
    const QString path = dir.filePath(QStringLiteral("no such folder/tmp.bmp"));
    QObject context;
    QString reason;
    QThread* reportedOn = nullptr;
    BackgroundWrite write;
    write.start(path, slowly("bytes", 0ms), &context, [&](const QString& why) {
        reason = why;
        reportedOn = QThread::currentThread();
    });
    // The write has failed by now, but the report is still queued: this thread has not run its
    // event loop.
    write.wait();
    QVERIFY(reason.isEmpty()); // only through the context's event queue
    // Runs the event loop until the report arrives.
    QTRY_VERIFY(!reason.isEmpty());
    QVERIFY2(reason.contains(QLatin1String("tmp.bmp")), qPrintable(reason));
    QCOMPARE(reportedOn, QThread::currentThread());
}

QTEST_MAIN(TestBackgroundWrite)
#include "tst_backgroundwrite.moc"
