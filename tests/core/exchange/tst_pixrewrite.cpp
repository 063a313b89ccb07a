/*
 * Rewrites frames of texture files on disk and checks the bytes that result, the backup and which
 * files are left in the folder. Most tests write a small texture into a temporary folder of their
 * own, call a rewrite, an import or a restore on its path, and read everything back, so no state
 * passes from one test to the next. Success has to change the named frames' pixels and nothing
 * else, with the old file kept as the backup. Refusal has to leave both the texture and the file
 * list as they were.
 */
#include "core/exchange/FrameSetRewrite.h"
#include "core/exchange/PixRewrite.h"
#include "RewriteFixtures.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using namespace quill::test;

// Lets a data column hold an ErrorKind and QFETCH take it out again. The macro has to stand
// outside any namespace, with the type's full name.
Q_DECLARE_METATYPE(quill::ErrorKind)

class TestPixRewrite : public QObject {
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void replacesOnlyTheFramePixels_data();
    void replacesOnlyTheFramePixels();
    void backupLifeCycle_data();
    void backupLifeCycle();
    void exportThenImportIsByteIdentical_data();
    void exportThenImportIsByteIdentical();
    void importsBmpWrittenByQt();
    void refusedImportsWriteNothing_data();
    void refusedImportsWriteNothing();
    void refusedRewritesWriteNothing_data();
    void refusedRewritesWriteNothing();
    void manyFramesInOneRewrite();
};

// The rows fix how the names are formed: an extension of a dot and three characters is replaced,
// otherwise the new one is added to the whole name. "/g/ROAD.OLD" is refused because its working
// copy would be ROAD.OLD again, the file itself; the backup name is compared without regard to
// case, so road.bak is refused too.
void TestPixRewrite::names_data()
{
    QTest::addColumn<QString>("pix");
    QTest::addColumn<QString>("backup"); // empty: no names can be formed
    QTest::addColumn<QString>("working");
    QTest::newRow("upper case extension") << "/g/ROAD.PIX" << "/g/ROAD.BAK" << "/g/ROAD.OLD";
    QTest::newRow("lower case extension") << "/g/ROAD.pix" << "/g/ROAD.BAK" << "/g/ROAD.OLD";
    QTest::newRow("Windows path, mixed case") << "D:\\CARMA\\road.Pix" << "D:\\CARMA\\road.BAK" << "D:\\CARMA\\road.OLD";
    QTest::newRow("no extension: the whole name is kept") << "/g/TEXTURE" << "/g/TEXTURE.BAK" << "/g/TEXTURE.OLD";
    QTest::newRow("short name without extension stays in its folder") << "textures/a" << "textures/a.BAK" << "textures/a.OLD";
    QTest::newRow("extension of three characters is no extension") << "A.PX" << "A.PX.BAK" << "A.PX.OLD";
    QTest::newRow("a name that is only an extension") << "/g/.pix" << "/g/.pix.BAK" << "/g/.pix.OLD";
    QTest::newRow("empty path") << "" << "" << "";
    QTest::newRow("a folder, not a file") << "/g/" << "" << "";
    QTest::newRow("file named like its working copy") << "/g/ROAD.OLD" << "" << "";
    QTest::newRow("file named like its backup, other case") << "/g/road.bak" << "" << "";
}

void TestPixRewrite::names()
{
    QFETCH(QString, pix);
    QFETCH(QString, backup);
    QFETCH(QString, working);
    const Result<RewriteNames> names = rewriteNames(pix);
    // The empty backup column stands for failure, so one comparison covers both outcomes. The
    // names may be looked at only after it, when there is a value.
    QCOMPARE(names.ok(), !backup.isEmpty());
    if (!names.ok()) {
        QVERIFY(!names.error().isEmpty());
        return;
    }
    QCOMPARE(names->backup, backup);
    QCOMPARE(names->working, working);
}

void TestPixRewrite::replacesOnlyTheFramePixels_data()
{
    QTest::addColumn<QList<PixFrame>>("frames");
    QTest::addColumn<int>("frameNumber");
    QTest::newRow("only frame") << QList<PixFrame>{patternFrame("ONLY.PIX", 16, 8)} << 0;
    QTest::newRow("first of two") << QList<PixFrame>{patternFrame("A.PIX", 8, 4), patternFrame("B.PIX", 8, 4, 1)} << 0;
    QTest::newRow("second of two") << QList<PixFrame>{patternFrame("A.PIX", 8, 4), patternFrame("B.PIX", 13, 7, 1)} << 1;
    QTest::newRow("middle of three, odd sizes") << QList<PixFrame>{patternFrame("A.PIX", 3, 5), patternFrame("BB.PIX", 7, 9, 1),
                                                                   patternFrame("CCC.PIX", 5, 3, 2)}
                                                << 1;
}

void TestPixRewrite::replacesOnlyTheFramePixels()
{
    QFETCH(QList<PixFrame>, frames);
    QFETCH(int, frameNumber);
    QTemporaryDir dir;
    const QString pixPath = dir.filePath(QStringLiteral("ROAD.PIX"));
    const QByteArray before = encodePix(frames);
    writeFileOrFail(pixPath, before);
    // The place of the frame is taken from the bytes before the rewrite. It holds for the new file
    // as well, because only pixels may change and nothing may move.
    const FrameLocation frame = frameOf(before, frameNumber);
    const IndexedImage replacement = patternImage(frame.rowLength, frame.height, 9);

    const Status status = rewriteFramePixels(pixPath, frameNumber, replacement);
    QVERIFY2(status.ok(), qPrintable(status.error()));
    const QByteArray after = readFileOrFail(pixPath);
    // The length is compared first, so that the loop can index `before` by positions in `after`.
    QCOMPARE(after.size(), before.size());
    for (qsizetype i = 0; i < after.size(); ++i) {
        // The range is half open: the byte at pixelOffset + pixelCount() already belongs to what
        // follows the frame and must be the old one. Headers and the other frames are covered by
        // the same loop.
        const bool inFrame = i >= frame.pixelOffset && i < frame.pixelOffset + frame.pixelCount();
        const char expected = inFrame ? replacement.pixels[i - frame.pixelOffset] : before[i];
        if (after[i] != expected)
            QFAIL(qPrintable(QStringLiteral("byte %1 is %2, expected %3").arg(i).arg(int(after[i])).arg(int(expected))));
    }
    QCOMPARE(readFileOrFail(dir.filePath(QStringLiteral("ROAD.BAK"))), before);
}

void TestPixRewrite::backupLifeCycle_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("ROAD.PIX") << "ROAD.PIX";
    QTest::newRow("ROAD.pix") << "ROAD.pix";
}

// Follows one texture through two rewrites, a restore, a restore with no backup left, and a
// further rewrite. The steps build on each other: each one starts from the files the one before it
// left.
void TestPixRewrite::backupLifeCycle()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString pixPath = dir.filePath(name);
    const QString backup = dir.filePath(QStringLiteral("ROAD.BAK"));
    const QByteArray original = twoFramePix();
    writeFileOrFail(pixPath, original);
    // The working copy an earlier version left when it was stopped mid-rewrite.
    writeFileOrFail(dir.filePath(QStringLiteral("ROAD.OLD")), encodePix({patternFrame("EARLIER.PIX", 8, 4, 3)}));

    QVERIFY(rewriteFramePixels(pixPath, 1, patternImage(13, 7, 5)).ok());
    const QByteArray firstChange = readFileOrFail(pixPath);
    QVERIFY(firstChange != original);
    QCOMPARE(readFileOrFail(backup), original);
    // The exact list shows that the leftover ROAD.OLD neither blocked the rewrite nor outlived it.
    QCOMPARE(filesIn(dir.path()), (QStringList{"ROAD.BAK", name}));

    QVERIFY(rewriteFramePixels(pixPath, 0, patternImage(8, 4, 6)).ok());
    QVERIFY(readFileOrFail(pixPath) != firstChange);
    // The second rewrite must not renew the backup. If it did, the backup would hold the first
    // change and the original would be lost.
    QCOMPARE(readFileOrFail(backup), original);

    const Status restored = restoreFromBackup(pixPath);
    QVERIFY2(restored.ok(), qPrintable(restored.error()));
    QCOMPARE(readFileOrFail(pixPath), original);
    // Restoring uses the backup up: only the texture remains, which is why the next restore has
    // nothing to work from.
    QCOMPARE(filesIn(dir.path()), QStringList{name});

    const Status again = restoreFromBackup(pixPath);
    QVERIFY(!again.ok());
    QVERIFY2(again.error().contains(QLatin1String("Backup file not found")), qPrintable(again.error()));
    QCOMPARE(again.failure().kind, ErrorKind::Missing);
    QCOMPARE(readFileOrFail(pixPath), original);

    // The file as it is now, however it got so, is what the next backup keeps.
    writeFileOrFail(pixPath, firstChange);
    // With the backup gone, this counts as a first rewrite again and saves the present bytes, here
    // `firstChange` and not the original.
    QVERIFY(rewriteFramePixels(pixPath, 1, patternImage(13, 7, 8)).ok());
    QCOMPARE(readFileOrFail(backup), firstChange);
    QCOMPARE(filesIn(dir.path()), (QStringList{"ROAD.BAK", name}));
}

// The two widths differ in their BMP rows, which are padded to a multiple of 4 bytes: 8 needs no
// padding, while 13 is stored as 16 and the 3 extra bytes must not reach the frame.
void TestPixRewrite::exportThenImportIsByteIdentical_data()
{
    QTest::addColumn<int>("frameNumber");
    QTest::newRow("first frame, 8 wide") << 0;
    QTest::newRow("second frame, 13 wide") << 1;
}

void TestPixRewrite::exportThenImportIsByteIdentical()
{
    QFETCH(int, frameNumber);
    QTemporaryDir dir;
    const QString pixPath = dir.filePath(QStringLiteral("ROAD.PIX"));
    const QString bmpPath = dir.filePath(QStringLiteral("frame.bmp"));
    const QByteArray original = twoFramePix();
    writeFileOrFail(pixPath, original);
    writeFileOrFail(bmpPath, bmpOfFrame(original, frameNumber));

    const Status status = importBmp(pixPath, frameNumber, bmpPath);
    QVERIFY2(status.ok(), qPrintable(status.error()));
    QCOMPARE(readFileOrFail(pixPath), original);
    // A backup is made even though the import puts back the very pixels that were there.
    QCOMPARE(readFileOrFail(dir.filePath(QStringLiteral("ROAD.BAK"))), original);
    QCOMPARE(filesIn(dir.path()), (QStringList{"ROAD.BAK", "ROAD.PIX", "frame.bmp"}));
}

void TestPixRewrite::importsBmpWrittenByQt()
{
    QTemporaryDir dir;
    const QString pixPath = dir.filePath(QStringLiteral("ROAD.PIX"));
    const QString bmpPath = dir.filePath(QStringLiteral("qt.bmp"));
    writeFileOrFail(pixPath, twoFramePix());

    const IndexedImage wanted = patternImage(13, 7, 4);
    QImage picture(13, 7, QImage::Format_Indexed8);
    QList<QRgb> colours;
    // Red is i itself, so all 256 colours differ and no two indices can be merged as equal. The
    // table has to be set before the pixels, because setPixel refuses an index beyond the table.
    for (int i = 0; i < 256; ++i)
        colours.append(qRgb(i, 255 - i, i / 2));
    picture.setColorTable(colours);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x)
            picture.setPixel(x, y, wanted.at(x, y));
    QVERIFY(picture.save(bmpPath, "BMP"));

    const Status status = importBmp(pixPath, 1, bmpPath);
    QVERIFY2(status.ok(), qPrintable(status.error()));
    const QByteArray after = readFileOrFail(pixPath);
    // Only indices are compared: the import has to carry them over as they stand, whatever colours
    // the picture gives them.
    QCOMPARE(readFramePixels(after, frameOf(after, 1)).pixels, wanted.pixels);
}

void TestPixRewrite::refusedImportsWriteNothing_data()
{
    QTest::addColumn<QByteArray>("bmp"); // null: no BMP file at all
    QTest::addColumn<int>("frameNumber");
    QTest::addColumn<QString>("expected");
    const QByteArray pix = twoFramePix();
    const QByteArray good = bmpOfFrame(pix, 1);
    QByteArray trueColour = good;
    // Byte 28 is the low byte of the bit depth: 14 bytes of file header, then 14 bytes into the
    // info header. Only the stated depth changes, so the refusal has to come from the header and
    // not from the amount of data.
    trueColour[28] = 24;
    QTest::newRow("picture of another size") << encodeBmp(patternImage(8, 4), greyTable()) << 1 << "The picture is 8 x 4 but the frame is 13 x 7.";
    QTest::newRow("24-bit picture") << trueColour << 1 << "24 bits per pixel";
    QTest::newRow("truncated picture") << good.chopped(20) << 1 << "cut short";
    QTest::newRow("not a BMP") << pix << 1 << "BM";
    QTest::newRow("frame number past the last") << good << 2 << "no frame number 2";
    QTest::newRow("negative frame number") << good << -1 << "no frame number -1";
    QTest::newRow("no BMP file") << QByteArray() << 1 << "Cannot open";
}

void TestPixRewrite::refusedImportsWriteNothing()
{
    QFETCH(QByteArray, bmp);
    QFETCH(int, frameNumber);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString pixPath = dir.filePath(QStringLiteral("ROAD.PIX"));
    const QString bmpPath = dir.filePath(QStringLiteral("pic.bmp"));
    writeFileOrFail(pixPath, twoFramePix());
    // A null array means that no file is written, so the import meets a path that does not exist.
    if (!bmp.isNull())
        writeFileOrFail(bmpPath, bmp);
    const QStringList filesBefore = filesIn(dir.path());

    const Status status = importBmp(pixPath, frameNumber, bmpPath);
    QVERIFY(!status.ok());
    QVERIFY2(status.error().contains(expected), qPrintable(status.error()));
    QCOMPARE(readFileOrFail(pixPath), twoFramePix());
    // The list is compared with the one taken before the call, as pic.bmp is there in some rows
    // and not in others. A stray backup or working copy would show up here.
    QCOMPARE(filesIn(dir.path()), filesBefore);
}

void TestPixRewrite::refusedRewritesWriteNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("frameNumber");
    QTest::addColumn<IndexedImage>("pixels");
    QTest::addColumn<int>("cutPixBy");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<ErrorKind>("kind");
    // 7 x 13 and 13 x 7 both come to 91 bytes, so a check of the byte count alone would let this
    // picture through with its rows broken up wrongly.
    QTest::newRow("pixels of another size") << "ROAD.PIX" << 1 << patternImage(7, 13) << 0 << "is 7 x 13 but the frame is 13 x 7"
                                            << ErrorKind::Refused;
    // 8 x 4 needs 32 bytes and gets 31: the size fits the frame, so only a count of the bytes can
    // catch it.
    QTest::newRow("fewer bytes than the size says") << "ROAD.PIX" << 0 << IndexedImage{8, 4, QByteArray(31, '\1')} << 0 << "31 bytes"
                                                    << ErrorKind::Refused;
    QTest::newRow("frame number past the last") << "ROAD.PIX" << 5 << patternImage(8, 4) << 0 << "no frame number 5: it holds 2 frames"
                                                << ErrorKind::Missing;
    // The 20 bytes come off the end of the file, where the last frame, number 1, has its pixels.
    QTest::newRow("frame cut short by the end of the file") << "ROAD.PIX" << 1 << patternImage(13, 7) << 20 << "cut short"
                                                            << ErrorKind::Damaged;
    QTest::newRow("file named like its working copy") << "ROAD.OLD" << 0 << patternImage(8, 4) << 0 << "own name" << ErrorKind::Refused;
}

void TestPixRewrite::refusedRewritesWriteNothing()
{
    QFETCH(QString, name);
    QFETCH(int, frameNumber);
    QFETCH(IndexedImage, pixels);
    QFETCH(int, cutPixBy);
    QFETCH(QString, expected);
    QFETCH(ErrorKind, kind);
    QTemporaryDir dir;
    const QString pixPath = dir.filePath(name);
    // In the rows that cut nothing, chopped(0) gives the whole file.
    const QByteArray before = twoFramePix().chopped(cutPixBy);
    writeFileOrFail(pixPath, before);

    const Status status = rewriteFramePixels(pixPath, frameNumber, pixels);
    QVERIFY(!status.ok());
    QVERIFY2(status.error().contains(expected), qPrintable(status.error()));
    // The kind is checked besides the words, so that a caller can tell a missing frame from a
    // damaged file or a refused picture without reading the message.
    QCOMPARE(status.failure().kind, kind);
    QCOMPARE(readFileOrFail(pixPath), before);
    QCOMPARE(filesIn(dir.path()), QStringList{name});
}


// The new file goes out as the old bytes between the new pixels of each
// frame: far more stretches than the system takes in one write.
void TestPixRewrite::manyFramesInOneRewrite()
{
    QList<PixFrame> frames;
    for (int k = 0; k < 1500; ++k)
        frames.append(patternFrame("F" + QByteArray::number(k), 3, 2, k));
    QTemporaryDir dir;
    const QString pixPath = dir.filePath(QStringLiteral("MANY.PIX"));
    writeFileOrFail(pixPath, encodePix(frames));
    QList<std::pair<int, IndexedImage>> changes;
    // Runs over the odd numbers from 1499 down to 1, which makes 750 changes. Each changed frame
    // has an unchanged one before it, so the new file alternates between old and new bytes in at
    // least 1500 stretches.
    for (int k = 1499; k >= 0; k -= 2) { // out of order, every other frame
        // The expected frames are changed together with the request, so encoding them afterwards
        // gives the whole file to compare with, the untouched frames included.
        frames[k].image = patternImage(3, 2, 7000 + k);
        changes.append({k, frames[k].image});
    }

    const Status status = rewriteFrames(pixPath, changes);
    QVERIFY2(status.ok(), qPrintable(status.error()));
    QCOMPARE(readFileOrFail(pixPath), encodePix(frames));
}

QTEST_MAIN(TestPixRewrite)
#include "tst_pixrewrite.moc"
