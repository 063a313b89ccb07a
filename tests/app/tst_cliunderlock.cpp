/*
 * Calls importPicture directly, with file operations that swap the PIX file's contents just before
 * it is read, so the race happens on every run and does not depend on timing. The frame size
 * passed in is the one from the first look, which the change may have made stale. The tests then
 * check which frame took the picture, or that the import was refused and the changed file kept.
 */
#include "app/CliImport.h"
#include "core/pix/BmpWriter.h"
#include "core/pix/Palette.h"
#include "core/pix/PixEdit.h"
#include "core/pix/PixLayout.h"
#include "support/ChangedBeforeTheRead.h"
#include "support/Fixtures.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using quill::test::ChangedBeforeTheRead;
using quill::test::patternFrame;
using quill::test::patternImage;
using quill::test::readFileOrFail;
using quill::test::writeFileOrFail;

namespace {

// Every frame already there moves up by one. The result is empty if the frame cannot be added.
QByteArray withFrameInFront(const QByteArray& pix)
{
    const Result<QByteArray> added = addFrame(pix, patternFrame("NEW.PIX", 4, 2, 5), 0);
    return added ? added.value() : QByteArray();
}

} // namespace

// What the command line's commands do when the file changes between their
// first look at it and the lock.
class TestCliUnderLock : public QObject {
    Q_OBJECT

private slots:
    void importFindsItsFrameAgain_data();
    void importFindsItsFrameAgain();
    void importJudgesAgainAFrameResizedMeanwhile();
};

void TestCliUnderLock::importFindsItsFrameAgain_data()
{
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<int>("changed"); // the frame of the changed file that takes the picture
    // The changed file holds NEW.PIX, A.PIX, B.PIX as 0, 1, 2: the name follows B.PIX to 2, while
    // #1 now means A.PIX.
    QTest::newRow("by name: the frame that moved") << "B.PIX" << 2;
    QTest::newRow("by number: the frame now at that number") << "#1" << 1;
}

// B.PIX is frame 1 when the command looks, and frame 2 once the lock is had.
void TestCliUnderLock::importFindsItsFrameAgain()
{
    QFETCH(QString, wanted);
    QFETCH(int, changed);
    QTemporaryDir dir;
    const QString pix = dir.filePath(QStringLiteral("ROADS.PIX"));
    // All frames, the added one included, are 4 x 2, so the picture fits whichever is chosen and
    // only the choice is tested.
    const QByteArray before = encodePix({patternFrame("A.PIX", 4, 2, 1), patternFrame("B.PIX", 4, 2, 2)});
    writeFileOrFail(pix, before);
    const QString picture = dir.filePath(QStringLiteral("in.bmp"));
    const IndexedImage image = patternImage(4, 2, 9);
    writeFileOrFail(picture, encodeBmp(image, Palette::fromPaletteFile({}, PaletteKind::Default).colourTable()));

    ChangedBeforeTheRead ops(pix, withFrameInFront);
    const Result<QString> imported = importPicture(pix, wanted, QSize(4, 2), picture, std::nullopt, {}, ops);
    QVERIFY2(imported.ok(), qPrintable(imported.error()));

    const QByteArray after = readFileOrFail(pix);
    const FrameIndex index = indexFrames(after);
    // Must come before the loop, which reads frames 0 to 2 without a check of its own.
    QCOMPARE(index.frames.size(), 3);
    // Rebuilds what the file held when the import read it. With `changed` at 2, frames 0 and 1
    // must equal this and frame 2 the picture, so the outside change survives too.
    const QByteArray others = withFrameInFront(before);
    for (int k = 0; k < 3; ++k) {
        const QByteArray wantedPixels = k == changed ? image.pixels : readFramePixels(others, indexFrames(others).frames[k]).pixels;
        QCOMPARE(readFramePixels(after, index.frames[k]).pixels, wantedPixels);
    }
}

// Judged again at the frame's new size, the picture is refused as one of
// another size is, with the option that would take it.
void TestCliUnderLock::importJudgesAgainAFrameResizedMeanwhile()
{
    QTemporaryDir dir;
    const QString pix = dir.filePath(QStringLiteral("ROADS.PIX"));
    writeFileOrFail(pix, encodePix({patternFrame("A.PIX", 4, 2, 1), patternFrame("B.PIX", 4, 2, 2)}));
    const QString picture = dir.filePath(QStringLiteral("in.bmp"));
    writeFileOrFail(picture, encodeBmp(patternImage(4, 2, 9), Palette::fromPaletteFile({}, PaletteKind::Default).colourTable()));
    // Only B.PIX differs, now 3 x 3 where the command saw 4 x 2.
    const QByteArray resized = encodePix({patternFrame("A.PIX", 4, 2, 1), patternFrame("B.PIX", 3, 3, 2)});

    // Ignores the bytes it is handed and returns `resized`, held by reference, so that array has
    // to outlive `ops`.
    ChangedBeforeTheRead ops(pix, [&](const QByteArray&) { return resized; });
    const Result<QString> imported = importPicture(pix, QStringLiteral("B.PIX"), QSize(4, 2), picture, std::nullopt, {}, ops);
    QVERIFY(!imported.ok());
    QVERIFY2(imported.error().contains(QLatin1String("4 x 2 but the frame is 3 x 3")) && imported.error().contains(QLatin1String("--resize")),
             qPrintable(imported.error()));
    // The file must be the other writer's version, not the one first written: a refusal does not
    // undo a change made meanwhile, and it leaves no backup.
    QCOMPARE(readFileOrFail(pix), resized);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("ROADS.BAK"))));
}

QTEST_GUILESS_MAIN(TestCliUnderLock)
#include "tst_cliunderlock.moc"
