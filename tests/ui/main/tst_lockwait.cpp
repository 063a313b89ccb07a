#include "MainWindowFixture.h"
#include "ModalDriver.h"

#include "core/exchange/FileLock.h"
#include "core/exchange/RewriteTarget.h"
#include "core/pix/PixWriter.h"
#include "core/pix/PixLayout.h"
#include "ui/main/FrameCombo.h"
#include "ui/main/ImageView.h"
#include "support/Fixtures.h"

#include <QMenu>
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
    QTest::addColumn<QString>("action"); // what rewrites the file
    QTest::addColumn<bool>("freed");
    QTest::addColumn<QStringList>("framesAfter"); // once the rewrite has gone on
    const QStringList restored{"OLD.PIX"};
    const QStringList removed{"ROAD.PIX"};
    QTest::newRow("restore, the user cancels the wait") << "RestoreButton" << false << restored;
    QTest::newRow("restore, the other program lets go") << "RestoreButton" << true << restored;
    QTest::newRow("frame removed, the user cancels the wait") << "RemoveFrameItem" << false << removed;
    QTest::newRow("frame removed, the other program lets go") << "RemoveFrameItem" << true << removed;
}

namespace {

// The pop-up menu's item, chosen with the mouse as the user does.
void chooseItem(MainWindowFixture& f, const char* item)
{
    QTest::mouseClick(f.child<StretchImage>("StretchImage"), Qt::RightButton, {}, QPoint(2, 2));
    auto* menu = f.child<QMenu>("ImageOps");
    QVERIFY(QTest::qWaitFor([menu] { return menu->isVisible(); }));
    QAction* action = menu->findChild<QAction*>(QLatin1String(item));
    QVERIFY(action && action->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

QStringList frameNames(const QByteArray& file)
{
    QStringList names;
    for (const FrameLocation& frame : indexFrames(file).frames)
        names.append(QString::fromLatin1(frame.name));
    return names;
}

} // namespace

// A rewrite of a file another program holds the lock on: the window shows
// its wait at once instead of sleeping on the lock, then either stops on
// Cancel (nothing changed) or goes on by itself once the lock is free.
void TestLockWait::busyFileWaitsForTheUser()
{
    QFETCH(QString, action);
    QFETCH(bool, freed);
    QFETCH(QStringList, framesAfter);
    const bool restore = action == QLatin1String("RestoreButton");
    MainWindowFixture f;
    f.addPix(QStringLiteral("ROADS.PIX"), {patternFrame("ROAD.PIX", 16, 8), patternFrame("ODD.PIX", 13, 7, 1)});
    const QByteArray backup = encodePix({patternFrame("OLD.PIX", 9, 5, 2)});
    const QString pix = f.pixelmap() + QStringLiteral("ROADS.PIX");
    const QByteArray before = readFileOrFail(pix);
    if (restore)
        writeFileOrFail(f.pixelmap() + QStringLiteral("ROADS.BAK"), backup);
    f.open();
    f.clickFile(QStringLiteral("ROADS.PIX"));
    f.chooseEntry(1);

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
    if (restore)
        QTest::mouseClick(f.child<QPushButton>("RestoreButton"), Qt::LeftButton);
    else
        chooseItem(f, "RemoveFrameItem");

    QTRY_COMPARE(waitShown, QStringLiteral("LockWait"));
    QTRY_VERIFY(!QApplication::activeModalWidget());
    if (!freed) {
        QCOMPARE(readFileOrFail(pix), before);
        QCOMPARE(QFile::exists(f.pixelmap() + QStringLiteral("ROADS.BAK")), restore);
        return;
    }
    QTRY_COMPARE(frameNames(readFileOrFail(pix)), framesAfter);
    if (restore)
        QCOMPARE(readFileOrFail(pix), backup);
    auto* frames = f.child<FrameCombo>("Combo1");
    QTRY_COMPARE(frames->itemText(0), framesAfter.first());
}

QTEST_MAIN(TestLockWait)
#include "tst_lockwait.moc"
