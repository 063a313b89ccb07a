/*
 * Tests the writers that turn indexed images and frames of a pix file into 8-bit BMP files. The
 * bytes of encodeBmp are checked first, against fixed header values, Qt's own BMP reader and the
 * source pattern; its result is then the yardstick for the writers that take a frame's location
 * and go to memory, a device or a named file. The remaining tests make a write fail and look at
 * the error reported.
 */
#include "core/pix/BmpWriter.h"
#include "core/pix/Palette.h"
#include "core/pix/PixWriter.h"
#include "support/Fixtures.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

using namespace quill;

namespace {

// Adds up the bytes from the highest down: 36 FE 00 00 gives 0xFE36, which is 65078. The cast to
// unsigned char matters for bytes such as FE, which would count as negative where char is signed.
quint32 littleEndian(const QByteArray& bytes, int at, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value * 256 + static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Fills four-byte entries in BMP order: blue, green, red and a zero. The three colour bytes of an
// entry differ for every k, so swapped channels cannot go unnoticed.
QByteArray colourfulTable()
{
    QByteArray table(kColourTableSize, '\0');
    for (int k = 0; k < 256; ++k) {
        table[4 * k] = static_cast<char>(k);
        table[4 * k + 1] = static_cast<char>(255 - k);
        table[4 * k + 2] = static_cast<char>(k ^ 0x5a);
    }
    return table;
}

} // namespace

class TestBmpWriter : public QObject {
    Q_OBJECT

private slots:
    void headerFields();
    void rowsArePaddedAndOtherReadersAgree_data();
    void rowsArePaddedAndOtherReadersAgree();
    void frameWritersMatchEncodeBmp_data();
    void frameWritersMatchEncodeBmp();
    void streamedWriteFailureIsReported();
    void gatheredWriteFailureIsReported();
    void frameFileReplacesTheOldFileWhole();
    void frameFileIntoMissingFolderFails();
};

void TestBmpWriter::headerFields()
{
    const QByteArray table = colourfulTable();
    const QByteArray bmp = encodeBmp(test::patternImage(320, 200), table);
    // 14 bytes of file header, 40 of info header and 1024 of colour table put the pixels at 1078;
    // 320 * 200 pixels make 65078.
    QCOMPARE(bmp.size(), 65078);
    QCOMPARE(bmp.left(2), QByteArray("BM"));
    QCOMPARE(littleEndian(bmp, 2, 4), 65078u);
    QCOMPARE(littleEndian(bmp, 6, 4), 0u);
    QCOMPARE(littleEndian(bmp, 10, 4), 1078u);
    QCOMPARE(littleEndian(bmp, 14, 4), 40u);
    // The explicit length is needed because the literal contains zero bytes. 40 01 is 0x140, the
    // width 320, and C8 below is the height 200; a positive height means that rows are stored from
    // the bottom up.
    QCOMPARE(bmp.mid(18, 4), QByteArray("\x40\x01\0\0", 4));
    QCOMPARE(bmp.mid(22, 4), QByteArray("\xc8\0\0\0", 4));
    QCOMPARE(littleEndian(bmp, 26, 2), 1u);
    QCOMPARE(littleEndian(bmp, 28, 2), 8u);
    // The last six info header fields, from compression to important colours, are all 0, which BMP
    // allows for uncompressed pixels with a full colour table.
    QCOMPARE(bmp.mid(30, 24), QByteArray(24, '\0'));
    QCOMPARE(bmp.mid(54, 1024), table);
    // Bottom row first.
    QCOMPARE(bmp.mid(1078, 320), test::patternImage(320, 200).row(199).toByteArray());
}

void TestBmpWriter::rowsArePaddedAndOtherReadersAgree_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("width 13 pads 3 bytes") << 13 << 5;
    QTest::newRow("width 1 pads 3 bytes") << 1 << 4;
    QTest::newRow("width 64 needs no padding") << 64 << 3;
    QTest::newRow("width 37, one row") << 37 << 1;
}

// Qt's own BMP reader is the independent judge: it must see the same indices
// at the same places.
void TestBmpWriter::rowsArePaddedAndOtherReadersAgree()
{
    QFETCH(int, width);
    QFETCH(int, height);
    const IndexedImage image = test::patternImage(width, height);
    const QByteArray bmp = encodeBmp(image, colourfulTable());
    // Rows are rounded up to a multiple of 4 bytes: width 13 takes 16, width 37 takes 40 and width
    // 64 stays 64.
    const qint64 stride = (width + 3) / 4 * 4;
    QCOMPARE(bmp.size(), 1078 + stride * height);
    QCOMPARE(littleEndian(bmp, 2, 4), quint32(1078 + stride * height));
    QCOMPARE(littleEndian(bmp, 18, 4), quint32(width));
    QCOMPARE(littleEndian(bmp, 34, 4), 0u);
    for (int r = 0; r < height; ++r)
        QCOMPARE(bmp.mid(1078 + r * stride + width, stride - width), QByteArray(stride - width, '\0'));

    QImage decoded;
    QVERIFY(decoded.loadFromData(bmp, "BMP"));
    // Checked before the pixels, because pixelIndex is meaningful only for an indexed format.
    QCOMPARE(decoded.format(), QImage::Format_Indexed8);
    QCOMPARE(decoded.size(), QSize(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            QCOMPARE(decoded.pixelIndex(x, y), int(image.at(x, y)));
    // The table holds entry 3 as blue 3, green 252, red 89, while qRgb takes red first.
    QCOMPARE(decoded.color(3), qRgb(3 ^ 0x5a, 252, 3));
}

void TestBmpWriter::frameWritersMatchEncodeBmp_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<qint64>("kept"); // pixel bytes left in the file, -1 for all
    QTest::addColumn<int>("tableSize");
    QTest::newRow("width 1") << 1 << 5 << qint64(-1) << 1024;
    QTest::newRow("width 13") << 13 << 7 << qint64(-1) << 1024;
    QTest::newRow("width 37") << 37 << 3 << qint64(-1) << 1024;
    QTest::newRow("width 64") << 64 << 9 << qint64(-1) << 1024;
    // 44 pixel bytes are three whole rows and 5 pixels of the fourth, so one row is part data and
    // part zeros.
    QTest::newRow("width 13, cut inside a row") << 13 << 7 << qint64(13 * 3 + 5) << 1024;
    QTest::newRow("width 64, cut at a row's end") << 64 << 9 << qint64(64 * 4) << 1024;
    QTest::newRow("cut before the first pixel") << 37 << 3 << qint64(0) << 1024;
    // 10 bytes hold two whole entries and half of the third, so the fill must start inside an
    // entry.
    QTest::newRow("short colour table, its rest is 0") << 13 << 2 << qint64(-1) << 10;
}

// The streamed and one-pass writers must give encodeBmp's bytes, and rows
// the file lacks must come out 0 (judged byte by byte, not by readFramePixels).
void TestBmpWriter::frameWritersMatchEncodeBmp()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(qint64, kept);
    QFETCH(int, tableSize);
    const IndexedImage image = test::patternImage(width, height, 3);
    const QByteArray whole = encodePix({{"FRAME.PIX", image}});
    // The frame is located in the whole file, and the cut bytes are then used with that location,
    // so the location promises more pixels than are there.
    const FrameLocation frame = firstFrame(whole).value();
    const QByteArray pix = kept < 0 ? whole : whole.left(frame.pixelOffset + kept);
    const QByteArray table = colourfulTable().left(tableSize);

    // Built from the separate steps of reading pixels and encoding them, then checked by itself
    // below before the writers are measured against it.
    const QByteArray expected = encodeBmp(readFramePixels(pix, frame), table);
    const qint64 stride = (width + 3) / 4 * 4;
    QCOMPARE(expected.size(), 1078 + stride * height);
    QCOMPARE(expected.mid(54 + tableSize, 1024 - tableSize), QByteArray(1024 - tableSize, '\0'));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Counts pixels from the top row. At width 13 with 44 bytes kept, pixel 5 of row 3 has
            // index 44 and is the first that must be 0.
            const bool present = kept < 0 || qint64(y) * width + x < kept;
            QCOMPARE(static_cast<unsigned char>(expected[1078 + (height - 1 - y) * stride + x]), present ? image.at(x, y) : 0);
        }
    }
    QCOMPARE(encodeBmpFrame(pix, frame, table), expected);
    QBuffer streamed;
    QVERIFY(streamed.open(QIODevice::WriteOnly));
    const Status written = writeBmpFrame(streamed, pix, frame, table);
    QVERIFY2(written.ok(), qPrintable(written.error()));
    QCOMPARE(streamed.data(), expected);

    // An unbuffered file takes the gathered way out.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("FRAME.BMP")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const Status gathered = writeBmpFrame(file, pix, frame, table);
    QVERIFY2(gathered.ok(), qPrintable(gathered.error()));
    // Closed before the file is read back through its name.
    file.close();
    QCOMPARE(test::readFileOrFail(file.fileName()), expected);
}

void TestBmpWriter::streamedWriteFailureIsReported()
{
    const QByteArray pix = encodePix({test::patternFrame("FRAME.PIX", 16, 16)});
    QBuffer readOnly;
    QVERIFY(readOnly.open(QIODevice::ReadOnly));
    // Must stand before the write that triggers the warning. It also makes the test fail if the
    // warning does not come.
    QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (QBuffer): ReadOnly device");
    const Status written = writeBmpFrame(readOnly, pix, firstFrame(pix).value(), colourfulTable());
    QVERIFY(!written.ok());
    QVERIFY(written.error().startsWith(QStringLiteral("Cannot write")));
}

// The gathered way out ends at the first write the system refuses, with its
// reason: a full disk, as /dev/full always is.
void TestBmpWriter::gatheredWriteFailureIsReported()
{
#ifdef Q_OS_WIN
    QSKIP("/dev/full, the disk that is always full, is Linux's");
#endif
    // 360000 pixel bytes give the writer a large output to send.
    const QByteArray pix = encodePix({test::patternFrame("FRAME.PIX", 600, 600)});
    QFile full(QStringLiteral("/dev/full"));
    // Without Qt's buffer the refusal reaches the write call itself, instead of turning up at a
    // later flush.
    QVERIFY(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const Status written = writeBmpFrame(full, pix, firstFrame(pix).value(), colourfulTable());
    QVERIFY(!written.ok());
    QVERIFY2(written.error().startsWith(QStringLiteral("Cannot write /dev/full: ")), qPrintable(written.error()));
    // The expected text comes from strerror, so the test does not depend on the system's language.
    QVERIFY2(written.error().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(written.error()));
}

void TestBmpWriter::frameFileReplacesTheOldFileWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("FRAME.BMP"));
    // The old file is far longer than the new one, which has 1078 + 16 * 11 = 1254 bytes, so a
    // leftover tail would show in the comparison.
    test::writeFileOrFail(path, QByteArray(100000, 'x'));
    const QByteArray pix = encodePix({test::patternFrame("FRAME.PIX", 13, 11)});
    const FrameLocation frame = firstFrame(pix).value();
    const Status written = writeBmpFrameFile(path, pix, frame, colourfulTable());
    QVERIFY2(written.ok(), qPrintable(written.error()));
    QCOMPARE(test::readFileOrFail(path), encodeBmp(readFramePixels(pix, frame), colourfulTable()));
    // Hidden files are listed too, so a temporary file left beside the result would be found.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("FRAME.BMP")});
}

void TestBmpWriter::frameFileIntoMissingFolderFails()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/FRAME.BMP"));
    const QByteArray pix = encodePix({test::patternFrame("FRAME.PIX", 8, 8)});
    const Status written = writeBmpFrameFile(path, pix, firstFrame(pix).value(), colourfulTable());
    QVERIFY(!written.ok());
    // The message must name the path the caller asked for.
    QVERIFY2(written.error().contains(path), qPrintable(written.error()));
}

QTEST_MAIN(TestBmpWriter)
#include "tst_bmpwriter.moc"
