/*
 * Runs the batch export of PIX files and checks what it leaves on disk, prints and returns. The
 * batch tests build a small tree of PIX files, export it and compare pictures and manifests with
 * the frames the tree was made from; the two failure tests expect exit code 1, the bad file named
 * and the rest exported. The single-frame writer is held to the bytes encodeBmp makes, and
 * progress is watched through a pseudo-terminal. Each test has its own temporary folder, so the
 * current directory is the one state they share, and the test that changes it puts it back.
 */
#include "BatchFixture.h"

#include "app/CliBatch.h"
#include "core/pix/BmpWriter.h"
#include "core/pix/Palette.h"
#include "core/pix/PixLayout.h"
#include "core/pix/PixWriter.h"
#include "images/PngExchange.h"
#include "support/Fixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace quill;
using namespace quill::test;

class TestExportAll : public QObject {
    Q_OBJECT

private slots:
    void exportAllWritesTheTreeWithManifests_data();
    void exportAllWritesTheTreeWithManifests();
    void exportAllGoesOnPastADamagedFile();
    void exportAllGoesOnPastAFrameThatCannotBeWritten();
    void singleExportIsEncodeBmpsBytes_data();
    void singleExportIsEncodeBmpsBytes();
    void progressOnlyOnATerminal();
};

void TestExportAll::exportAllWritesTheTreeWithManifests_data()
{
    QTest::addColumn<bool>("png");
    QTest::addColumn<bool>("withGame");
    QTest::addColumn<bool>("relative"); // folders named relative to the current directory
    QTest::newRow("BMP, the game's palette") << false << true << false;
    QTest::newRow("PNG, the game's palette") << true << true << false;
    QTest::newRow("BMP, grey without a game") << false << false << false;
    QTest::newRow("PNG, relative folder names") << true << true << true;
}

// Checks the set of files first, then each manifest entry against its source frame, then the
// picture that entry names. The expected names are spelled out here, so a change in how frames are
// named shows up as a failure.
void TestExportAll::exportAllWritesTheTreeWithManifests()
{
    QFETCH(bool, png);
    QFETCH(bool, withGame);
    QFETCH(bool, relative);
    QTemporaryDir root;
    const Tree tree = makeTree(root, withGame);
    const QString out = root.filePath(QStringLiteral("out/new")); // made as needed
    const QString current = QDir::currentPath();
    // From CARMA/DATA, "../../out/new" climbs back to the root and names the same folder as the
    // absolute path in out, so the checks below serve both ways of calling.
    if (relative)
        QVERIFY(QDir::setCurrent(root.filePath(QStringLiteral("CARMA/DATA"))));
    const Run result = relative ? exportAll({QStringLiteral("PIXELMAP"), QStringLiteral("../../out/new")}, png)
                                : exportAll({tree.dir, out}, png);
    // Restored before the first check on the result: a failing QCOMPARE returns from the function
    // at once and would leave later tests in a folder that is then deleted.
    QDir::setCurrent(current);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QByteArray());
    QVERIFY(result.out.contains("5 frames of 3 PIX files"));

    const QString ext = png ? QStringLiteral(".png") : QStringLiteral(".BMP");
    // Names stand in frame order, since they are looked up by frame number below. A.PIX has two
    // frames called ROAD, and the second gets a number so that it doesn't overwrite the first.
    const QMap<QString, QStringList> pictures{{QStringLiteral("A.PIX"), {"ROAD", "Odd", "ROAD (2)"}},
                                              {QStringLiteral("cars/B.pix"), {"wheel"}},
                                              {QStringLiteral("cars/deep/C.Pix"), {"X"}}};
    QStringList expectedFiles;
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it) {
        expectedFiles.append(it.key() + QStringLiteral("/manifest.json"));
        for (const QString& name : it.value())
            expectedFiles.append(it.key() + QLatin1Char('/') + name + ext);
    }
    expectedFiles.sort();
    // filesBelow lists hidden files too, so a leftover temporary file fails here as surely as a
    // missing picture.
    QCOMPARE(filesBelow(out), expectedFiles);

    const QByteArray table = withGame ? Palette::fromPaletteFile(paletteFile(), PaletteKind::Default).colourTable() : Palette::fromPaletteFile({}, PaletteKind::Default).colourTable();
    for (auto it = tree.files.cbegin(); it != tree.files.cend(); ++it) {
        const QString folder = out + QLatin1Char('/') + it.key();
        const QJsonArray entries = manifestFrames(folder + QStringLiteral("/manifest.json"));
        QCOMPARE(entries.size(), it.value().size());
        for (int k = 0; k < entries.size(); ++k) {
            const QJsonObject entry = entries[k].toObject();
            const IndexedImage& image = it.value()[k].image;
            // The default of -1 matters for frame 0: a missing index would otherwise read as 0 and
            // pass.
            QCOMPARE(entry.value(QStringLiteral("index")).toInt(-1), k);
            QCOMPARE(entry.value(QStringLiteral("name")).toString().toLatin1(), it.value()[k].name);
            QCOMPARE(entry.value(QStringLiteral("width")).toInt(), image.width);
            QCOMPARE(entry.value(QStringLiteral("height")).toInt(), image.height);
            QCOMPARE(entry.value(QStringLiteral("file")).toString(), pictures.value(it.key())[k] + ext);
            // The hash covers the bare pixel indices, not the picture file, so BMP and PNG exports
            // of a frame carry the same one.
            QCOMPARE(entry.value(QStringLiteral("sha1")).toString().toLatin1(),
                     QCryptographicHash::hash(image.pixels, QCryptographicHash::Sha1).toHex());

            const QString picture = folder + QLatin1Char('/') + entry.value(QStringLiteral("file")).toString();
            // A BMP must match byte for byte. A PNG's bytes depend on its compression, so it is
            // read back and compared by colour table and index; indices are compared because two
            // of them may share a colour.
            if (!png) {
                QCOMPARE(readFileOrFail(picture), encodeBmp(image, table));
                continue;
            }
            const QImage back = readPicture(picture);
            QCOMPARE(back.format(), QImage::Format_Indexed8);
            QCOMPARE(back.colorCount(), 256);
            for (int c = 0; c < 256; ++c)
                QCOMPARE(back.color(c), tableColour(table, c));
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x)
                    QCOMPARE(back.pixelIndex(x, y), int(image.at(x, y)));
        }
    }
}

void TestExportAll::exportAllGoesOnPastADamagedFile()
{
    QTemporaryDir root;
    const Tree tree = makeTree(root, false);
    QByteArray damaged = encodePix({patternFrame("FINE.PIX", 6, 2, 0), patternFrame("BAD.PIX", 6, 2, 1)});
    // The sum is 89, the high byte of a big-endian field. Its 12 is the first frame's 6 by 2
    // pixels, so another size for FINE.PIX moves the byte to hit.
    damaged[25 + 27 + 8 + 12 + 17] = '\x80'; // the second frame's row length becomes 32768 or more
    writeFileOrFail(tree.dir + QStringLiteral("/B_DAMAGED.PIX"), damaged);
    const QString out = root.filePath(QStringLiteral("out"));
    const Run result = exportAll({tree.dir, out});
    QCOMPARE(result.exitCode, 1);
    // One line for the one damaged file, counted among four: the tree's three and this one.
    QCOMPARE(result.err.count('\n'), 1);
    QVERIFY2(result.err.startsWith("quillmark-cli: 1 of 4 PIX files") && result.err.contains("B_DAMAGED.PIX"), result.err.constData());
    // The frame before the damage and every other file are there.
    QVERIFY(QFile::exists(out + QStringLiteral("/B_DAMAGED.PIX/FINE.BMP")));
    QCOMPARE(manifestFrames(out + QStringLiteral("/B_DAMAGED.PIX/manifest.json")).size(), 1);
    QVERIFY(QFile::exists(out + QStringLiteral("/cars/deep/C.Pix/X.BMP")));
}

// One frame's file is blocked by a folder: that PIX file is reported, its
// manifest lists the frames that are on disk, and the other files are whole.
void TestExportAll::exportAllGoesOnPastAFrameThatCannotBeWritten()
{
    QTemporaryDir root;
    const Tree tree = makeTree(root, false);
    const QString out = root.filePath(QStringLiteral("out"));
    // A folder already bearing the second frame's file name keeps the picture from being written
    // there.
    QVERIFY(QDir().mkpath(out + QStringLiteral("/A.PIX/Odd.BMP")));
    const Run result = exportAll({tree.dir, out});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains("1 of 3 PIX files") && result.err.contains("A.PIX") && result.err.contains("Odd.BMP"), result.err.constData());
    // Four of the tree's five frames, but still three files: A.PIX counts although one of its
    // frames failed.
    QVERIFY(result.out.contains("4 frames of 3 PIX files"));
    const QJsonArray listed = manifestFrames(out + QStringLiteral("/A.PIX/manifest.json"));
    QCOMPARE(listed.size(), 2);
    QCOMPARE(listed[0].toObject().value(QStringLiteral("file")).toString(), QStringLiteral("ROAD.BMP"));
    // The second ROAD keeps its number even though the frame before it failed.
    QCOMPARE(listed[1].toObject().value(QStringLiteral("file")).toString(), QStringLiteral("ROAD (2).BMP"));
    const QByteArray grey = Palette::fromPaletteFile({}, PaletteKind::Default).colourTable();
    QCOMPARE(readFileOrFail(out + QStringLiteral("/A.PIX/ROAD (2).BMP")), encodeBmp(tree.files.value(QStringLiteral("A.PIX"))[2].image, grey));
    QCOMPARE(readFileOrFail(out + QStringLiteral("/cars/B.pix/wheel.BMP")), encodeBmp(tree.files.value(QStringLiteral("cars/B.pix"))[0].image, grey));
    QCOMPARE(manifestFrames(out + QStringLiteral("/cars/deep/C.Pix/manifest.json")).size(), 1);
    QCOMPARE(filesBelow(out).filter(QStringLiteral(".tmp")), QStringList());
}

void TestExportAll::singleExportIsEncodeBmpsBytes_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("cut"); // bytes taken off the end of the PIX file
    QTest::addColumn<bool>("fromImage"); // the window's way: a copy of the frame, else the mapped file's bytes
    // BMP rows are padded to a multiple of four bytes: 1029 grows to 1032, 13 to 16, and 1024
    // stays as it is.
    QTest::newRow("large, rows padded, from the file") << 1029 << 1030 << 0 << false;
    QTest::newRow("large, rows padded, from a copy") << 1029 << 1030 << 0 << true;
    QTest::newRow("large, rows unpadded, from the file") << 1024 << 1100 << 0 << false;
    // 300000 bytes are 291 rows of 1030 and part of another, so the data ends in the middle of a
    // row. Written bottom up, the missing rows come first.
    QTest::newRow("large, file cut short inside the rows") << 1030 << 1030 << 300000 << false;
    QTest::newRow("small, odd width") << 13 << 7 << 0 << false;
}

// A frame written row by row, bottom up, straight from where it lies, must be
// the same file as the one made whole in memory.
void TestExportAll::singleExportIsEncodeBmpsBytes()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, cut);
    QFETCH(bool, fromImage);
    QByteArray pix = encodePix({patternFrame("BIG.PIX", width, height, 3)});
    pix.chop(cut);
    const FrameLocation frame = firstFrame(pix).value();
    const QByteArray table = Palette::fromPaletteFile(paletteFile(), PaletteKind::Default).colourTable();
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("BIG.BMP"));
    // Bytes of the old file left behind the new one would make the comparison below fail.
    writeFileOrFail(target, QByteArray(5000000, 'x')); // longer than the new file
    const IndexedImage image = readFramePixels(pix, frame);
    const Status written = fromImage ? writeFrameImage(target, image, table) : writeFrameImage(target, pix, frame, table);
    QVERIFY2(written.ok(), qPrintable(written.error()));
    QCOMPARE(readFileOrFail(target), encodeBmp(image, table));
    // Hidden files are listed as well, so nothing but the picture may remain beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"BIG.BMP"});
}

// The same export is run twice: with its error stream caught in memory it must print nothing
// there, and with a terminal as error stream it must show progress.
void TestExportAll::progressOnlyOnATerminal()
{
    QTemporaryDir root;
    const Tree tree = makeTree(root, false);
    const Run quiet = exportAll({tree.dir, root.filePath(QStringLiteral("quiet"))});
    QCOMPARE(quiet.exitCode, 0);
    QCOMPARE(quiet.err, QByteArray());

#ifdef Q_OS_WIN
    QSKIP("the terminal here is a POSIX pseudo-terminal");
#else
    // O_NOCTTY keeps the pseudo-terminal from becoming this process's controlling terminal.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        QSKIP("no pseudo-terminal to stand for a terminal");
    std::FILE* terminal = std::fopen(ptsname(master), "w");
    QVERIFY(terminal);
    std::FILE* out = std::tmpfile();
    // Called directly, because exportAll supplies its own streams. Nothing reads the master side
    // until the command returns, so its progress output has to fit in the terminal's buffer.
    const int exitCode = runExportAll({tree.dir, root.filePath(QStringLiteral("shown"))}, false, Console(out, terminal));
    // Closing flushes what stdio still holds, so the whole output is waiting before the first
    // read.
    std::fclose(terminal);
    std::fclose(out);
    QCOMPARE(exitCode, 0);
    // Without this, a read with nothing left could wait for ever; now it returns an error, which
    // ends the loop below just as an end of file does.
    fcntl(master, F_SETFL, O_NONBLOCK);
    QByteArray shown;
    char buffer[4096];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, n);
    close(master);
    QVERIFY2(shown.contains("\rexport-all: file 3 of 3: cars/deep/C.Pix"), shown.constData());
    QVERIFY(!shown.contains('\n')); // rewritten in place, never scrolled
    QVERIFY(shown.endsWith('\r'));  // and wiped at the end
#endif
}

// No GUI application is needed: QImage works without one, so the test runs without a display.
QTEST_GUILESS_MAIN(TestExportAll)
#include "tst_exportall.moc"
