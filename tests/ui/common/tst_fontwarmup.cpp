#include "ui/common/FontWarmUp.h"
#include "support/NoThreads.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <future>
#include <thread>

#ifndef Q_OS_WIN
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace quill;

class TestFontWarmUp : public QObject {
    Q_OBJECT
private slots:
    void waitReturnsOnceTheWorkIsDone();
    void numbersReadAsWrittenWhileTheProcessLocaleChanges();
    void aStartWithNoThreadToSpareGoesOn();
};

namespace {

// A locale of the test's own whose numbers are written with a comma, as in
// much of Europe; the machine need not have one installed.
bool useCommaLocale(const QTemporaryDir& dir)
{
    const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
    if (localedef.isEmpty())
        return false;
    const QString source = dir.filePath(QStringLiteral("comma.src"));
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly) || file.write("LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \"\"\ngrouping -1\nEND LC_NUMERIC\n") < 0)
        return false;
    file.close();
    // -c: the categories left out keep C's, with a warning for each.
    QProcess make;
    make.start(localedef, {QStringLiteral("-c"), QStringLiteral("-i"), source, QStringLiteral("-f"), QStringLiteral("ANSI_X3.4-1968"),
                           dir.filePath(QStringLiteral("comma"))});
    make.waitForFinished();
    qputenv("LOCPATH", QFile::encodeName(dir.path()));
    return std::setlocale(LC_NUMERIC, "comma") != nullptr && std::setlocale(LC_NUMERIC, "C") != nullptr;
}

} // namespace

// The work is done beside the program's start, not on its thread, and the
// first widget waits until it has ended.
void TestFontWarmUp::waitReturnsOnceTheWorkIsDone()
{
    std::atomic<bool> done{false};
    std::thread::id ranOn;
    FontWarmUp warmUp([&] {
        ranOn = std::this_thread::get_id();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        done = true;
    });
    warmUp.wait();
    QVERIFY(done);
    QVERIFY(ranOn != std::this_thread::get_id());
}

// QApplication sets the process's locale while the configuration is read on
// the side; a number in it ("0.5" for a size or a slant) must still read as
// written, not stop at the point a comma locale does not know.
void TestFontWarmUp::numbersReadAsWrittenWhileTheProcessLocaleChanges()
{
    QTemporaryDir dir;
    if (!useCommaLocale(dir))
        QSKIP("localedef cannot make a locale with a decimal comma here");
    std::promise<void> started;
    std::promise<void> changed;
    std::shared_future<void> localeChanged = changed.get_future().share();
    double read = -1;
    bool begun = false;
    {
        FontWarmUp warmUp([&] {
            started.set_value();
            localeChanged.wait();
            read = std::strtod("0.5", nullptr);
        });
        begun = started.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        if (begun)
            std::setlocale(LC_NUMERIC, "comma");
        changed.set_value();
        warmUp.wait();
    }
    std::setlocale(LC_NUMERIC, "C");
    qunsetenv("LOCPATH");
    QVERIFY2(begun, "the work was never started");
    QCOMPARE(read, 0.5);
}

// Where the process may start no more threads, the window starts without the
// head start rather than ending before its first line.
void TestFontWarmUp::aStartWithNoThreadToSpareGoesOn()
{
#if defined(__GLIBC__)
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        if (!test::forbidNewThreads())
            ::_exit(77);
        // What escapes here would end the program in main(). The copy has
        // none of the test's other threads: it must not go back to QTest.
        std::atomic<bool> ran{false};
        try {
            FontWarmUp warmUp([&ran] { ran = true; });
            warmUp.wait();
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(ran ? 1 : 0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(WIFEXITED(status), "the start ended on a signal");
    if (WEXITSTATUS(status) == 77)
        QSKIP("this system starts a thread whatever stack it is asked for");
    QVERIFY2(WEXITSTATUS(status) != 2, "the start ended on an exception");
    QCOMPARE(WEXITSTATUS(status), 0);
#else
    QSKIP("the default stack of new threads is set through glibc");
#endif
}

QTEST_APPLESS_MAIN(TestFontWarmUp)
#include "tst_fontwarmup.moc"
