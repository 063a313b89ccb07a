#include "MainWindowFixture.h"
#include "ModalDriver.h"

#include "core/exchange/FileLock.h"
#include "core/exchange/RewriteTarget.h"
#include "core/pix/PixWriter.h"
#include "ui/main/StatusStrip.h"
#include "support/Fixtures.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

#include <optional>

using namespace quill;
using namespace quill::test;

class TestLockWait : public QObject {
    Q_OBJECT
private slots:
    void busyFileWaitsForTheUser_data();
    void busyFileWaitsForTheUser();
};

void TestLockWait::busyFileWaitsForTheUser_data()
{
    QTest::addColumn<bool>("freed");
    QTest::newRow("the user cancels the wait") << false;
    QTest::newRow("the other program lets go") << true;
}

// A restore of a file another program holds the lock on: the window shows
// its wait at once instead of sleeping on the lock, then either stops on
// Cancel (nothing changed) or goes on by itself once the lock is free.
void TestLockWait::busyFileWaitsForTheUser()
{
    QFETCH(bool, freed);
    MainWindowFixture f;
    f.addPix(QStringLiteral("ROADS.PIX"), {patternFrame("ROAD.PIX", 16, 8)});
    const QByteArray backup = encodePix({patternFrame("OLD.PIX", 9, 5, 2)});
    const QString pix = f.pixelmap() + QStringLiteral("ROADS.PIX");
    const QByteArray before = readFileOrFail(pix);
    writeFileOrFail(f.pixelmap() + QStringLiteral("ROADS.BAK"), backup);
    f.open();
    f.clickFile(QStringLiteral("ROADS.PIX"));

    const Result<RewriteTarget> target = rewriteTarget(pix);
    QVERIFY2(target, qPrintable(target.error()));
    std::optional<FileLock> held;
    {
        Result<FileLock> taken = FileLock::acquire(target->lock, pix, std::chrono::milliseconds(0));
        QVERIFY2(taken, qPrintable(taken.error()));
        held.emplace(std::move(taken).value());
    }

    QString waitShown;
    answerNextMessage(QMessageBox::Yes, nullptr, [&] {
        onNextModal([&](QWidget* window) {
            waitShown = window->objectName();
            if (freed) {
                held.reset();
                return;
            }
            auto* cancel = window->findChild<QPushButton*>();
            QVERIFY(cancel);
            QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
            QTest::mouseClick(cancel, Qt::LeftButton);
        });
    });
    QTest::mouseClick(f.child<QPushButton>("RestoreButton"), Qt::LeftButton);

    QCOMPARE(waitShown, QStringLiteral("LockWait"));
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(readFileOrFail(pix), freed ? backup : before);
    QCOMPARE(QFile::exists(f.pixelmap() + QStringLiteral("ROADS.BAK")), !freed);
    if (freed)
        QCOMPARE(f.child<StatusStrip>("Message")->lines(), QStringList{"OLD.PIX Loaded."});
}

QTEST_MAIN(TestLockWait)
#include "tst_lockwait.moc"
