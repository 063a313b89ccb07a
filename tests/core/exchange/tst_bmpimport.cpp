/*
 * Checks that BMP files are decoded into palette indices with the top row first, or refused with a
 * fitting reason. The files come from the program's own writer, from test support, or from
 * buildBmp, which lays them out by hand so that a test can patch a header field or cut off the
 * tail. Decoded pixels are compared with the picture that went in, and error texts with an
 * expected phrase. storedIndexedRows must find the same rows from the head of a file alone, and
 * planImport must hold a decoded picture to the frame's size. The tests share no state, so their
 * order does not matter.
 */
#include "core/exchange/BmpImport.h"
#include "core/exchange/ImportPlan.h"
#include "core/pix/BmpWriter.h"
#include "core/pix/Palette.h"
#include "support/Fixtures.h"
#include "support/PictureFiles.h"

#include <QTest>

#include <functional>

using namespace quill;
using quill::test::patternImage;

namespace {

// Overwrites bytes in place, lowest first, so the array must already reach to at + size. 1078
// (0x0436) in four bytes becomes 36 04 00 00. A negative number cast to quint32 is stored in two's
// complement, which is how a signed header field holds it.
void putLittleEndian(QByteArray& bytes, qsizetype at, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// How a hand-built BMP is laid out; the defaults give a plain Windows 3 file.
struct BmpShape {
    // 12 selects the core header with its two-byte sizes and three-byte colours; other values get
    // the field positions of the 40-byte header, and the bytes beyond those fields stay zero.
    quint32 headerSize = 40;
    // Not to be combined with a 12-byte header: that branch stores the height without a sign, so
    // the file would not say that its rows are reversed.
    bool topDown = false;
    bool padded = true;
    int gap = 0; // bytes between the colour table and the pixels
};

// Builds a BMP field by field, independently of the program's writer, so a
// reader fault cannot hide behind the same fault in the writer. `pixelData`
// replaces the rows (for compressed data) when given.
QByteArray buildBmp(const IndexedImage& image, const BmpShape& shape, const QByteArray& pixelData = {}, quint32 compression = 0)
{
    // The core header has three bytes per colour instead of four, so its table takes 768 bytes and
    // not 1024.
    const bool core = shape.headerSize == 12;
    const int tableSize = 256 * (core ? 3 : 4);
    // Where the pixels start, counted from the start of the file: 14 + 40 + 1024 = 1078 with the
    // defaults, 14 + 12 + 768 = 794 with the core header. The array gets this length first, so
    // that the header fields can be set by position and the pixels simply appended.
    const qsizetype offset = 14 + shape.headerSize + tableSize + shape.gap;
    QByteArray bmp(offset, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    putLittleEndian(bmp, 10, quint32(offset), 4);
    putLittleEndian(bmp, 14, shape.headerSize, 4);
    if (core) {
        putLittleEndian(bmp, 18, quint32(image.width), 2);
        putLittleEndian(bmp, 20, quint32(image.height), 2);
        putLittleEndian(bmp, 22, 1, 2);
        putLittleEndian(bmp, 24, 8, 2);
    } else {
        putLittleEndian(bmp, 18, quint32(image.width), 4);
        // A negative height is the format's mark for rows stored top-down.
        putLittleEndian(bmp, 22, quint32(shape.topDown ? -image.height : image.height), 4);
        putLittleEndian(bmp, 26, 1, 2);
        putLittleEndian(bmp, 28, 8, 2);
        putLittleEndian(bmp, 30, compression, 4);
    }
    for (int i = 0; i < tableSize; ++i)
        bmp[14 + shape.headerSize + i] = static_cast<char>(0xA5); // must not matter
    // Only a null array means that rows are to be written from the image. Callers that pass
    // compressed data give an image with a size but no pixels, so its rows must not be touched.
    if (!pixelData.isNull()) {
        bmp.append(pixelData);
    } else {
        // Rounds up to a multiple of 4: 13 gives 16, so three fill bytes follow the row, while 64
        // stays 64. The fill is 0x77, so a reader that took it for pixels would put a wrong value
        // into the picture instead of a harmless zero.
        const qsizetype stride = shape.padded ? (image.width + 3) / 4 * 4 : image.width;
        for (int k = 0; k < image.height; ++k) {
            // k counts rows as they are stored. Bottom-up with five rows, y runs 4, 3, 2, 1, 0.
            const int y = shape.topDown ? k : image.height - 1 - k;
            bmp.append(image.row(y).toByteArray()).append(QByteArray(stride - image.width, '\x77'));
        }
    }
    // The total size is known only once the pixels are appended. Tests that cut the finished file
    // afterwards leave this field at the old, larger size.
    putLittleEndian(bmp, 2, quint32(bmp.size()), 4);
    return bmp;
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

} // namespace

// Qt Test calls a slot ending in _data first and then runs the slot of the same name once for
// every row it added, with QFETCH picking up the columns by name.
class TestBmpImport : public QObject {
    Q_OBJECT

private slots:
    void readsTheProgramsOwnFiles_data();
    void readsTheProgramsOwnFiles();
    void readsEveryLayout_data();
    void readsEveryLayout();
    void onlyPlainEightBitRowsAreTakenAsStored_data();
    void onlyPlainEightBitRowsAreTakenAsStored();
    void readsRle8();
    void readsLowDepths_data();
    void readsLowDepths();
    void runsMayCoverTheRowPadding_data();
    void runsMayCoverTheRowPadding();
    void refusesDamagedFiles_data();
    void refusesDamagedFiles();
    void checksTheFrameSize();
};

void TestBmpImport::readsTheProgramsOwnFiles_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("one pixel") << 1 << 1;
    QTest::newRow("3 wide, one fill byte short of 4") << 3 << 5;
    QTest::newRow("13 wide, three fill bytes") << 13 << 7;
    QTest::newRow("multiple of 4, no fill") << 64 << 32;
    QTest::newRow("single tall column") << 1 << 40;
}

void TestBmpImport::readsTheProgramsOwnFiles()
{
    QFETCH(int, width);
    QFETCH(int, height);
    const IndexedImage image = patternImage(width, height, 3);
    // A round trip through the program's own writer shows only that the two agree; the hand-built
    // files of the other tests check the reader by itself.
    const Result<IndexedImage> decoded = decodeIndexedBmp(encodeBmp(image, Palette::fromPaletteFile({}, PaletteKind::Default).colourTable()));
    QVERIFY2(decoded.ok(), qPrintable(decoded.error()));
    QCOMPARE(decoded->width, width);
    QCOMPARE(decoded->height, height);
    QCOMPARE(decoded->pixels, image.pixels);
}

void TestBmpImport::readsEveryLayout_data()
{
    QTest::addColumn<quint32>("headerSize");
    QTest::addColumn<bool>("topDown");
    QTest::addColumn<bool>("padded");
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("width");
    QTest::newRow("OS/2 1.x core header") << 12u << false << true << 0 << 13;
    QTest::newRow("Windows 3 header, top-down") << 40u << true << true << 0 << 13;
    QTest::newRow("52-byte header with masks") << 52u << false << true << 0 << 13;
    QTest::newRow("56-byte header with masks, top-down") << 56u << true << true << 0 << 13;
    QTest::newRow("OS/2 2.x header") << 64u << false << true << 0 << 13;
    QTest::newRow("v4 header, top-down") << 108u << true << true << 0 << 13;
    QTest::newRow("v5 header") << 124u << false << true << 0 << 13;
    // A gap of 37 bytes moves the pixels to 1115, so a reader that worked out their place from the
    // header and table sizes would start too early.
    QTest::newRow("pixel offset past the colour table") << 40u << false << true << 37 << 13;
    // No header field says that rows are unpadded. At 13 x 5 the pixels take 65 bytes instead of
    // 80, so only the amount of data tells the two layouts apart.
    QTest::newRow("old unpadded rows, 13 wide") << 40u << false << false << 0 << 13;
    QTest::newRow("old unpadded rows, 6 wide") << 40u << false << false << 0 << 6;
    QTest::newRow("old unpadded rows, top-down") << 40u << true << false << 0 << 5;
}

void TestBmpImport::readsEveryLayout()
{
    QFETCH(quint32, headerSize);
    QFETCH(bool, topDown);
    QFETCH(bool, padded);
    QFETCH(int, gap);
    QFETCH(int, width);
    // Read from a view, and from a file read whole whose buffer becomes the
    // pixels; an even number of rows and an odd one, whose middle row stays.
    for (const int height : {4, 5}) {
        const IndexedImage image = patternImage(width, height, 1);
        const QByteArray bmp = buildBmp(image, {headerSize, topDown, padded, gap});
        for (Result<IndexedImage> decoded : {decodeIndexedBmp(QByteArrayView(bmp)), decodeIndexedBmp(QByteArray(bmp))}) {
            QVERIFY2(decoded.ok(), qPrintable(decoded.error()));
            QCOMPARE(decoded->width, width);
            QCOMPARE(decoded->height, height);
            QCOMPARE(decoded->pixels, image.pixels);
        }
        // And where the rows lie, told from the headers alone, for a writer
        // that sends them from the file as they are.
        const auto pixelOffset = qsizetype(static_cast<unsigned char>(bmp[10]) | static_cast<unsigned char>(bmp[11]) << 8);
        // Passes everything before the pixels and just one byte of them, with the full file size
        // beside it. The size has to be given separately because the view no longer shows how much
        // pixel data follows.
        const std::optional<StoredRows> rows = storedIndexedRows(QByteArrayView(bmp).first(pixelOffset + 1), bmp.size());
        QVERIFY(rows);
        QCOMPARE(rows->width, width);
        // rowOffset counts y from the top whatever the stored order, and the width leaves out any
        // fill, so the slice must equal row y of the tightly packed image.
        for (int y = 0; y < height; ++y)
            QCOMPARE(QByteArrayView(bmp).sliced(rows->rowOffset(y), width), QByteArrayView(image.pixels).sliced(y * width, width));
    }
}

void TestBmpImport::onlyPlainEightBitRowsAreTakenAsStored_data()
{
    QTest::addColumn<QByteArray>("bmp");
    QTest::addColumn<int>("headBytes");
    const QByteArray good = buildBmp(patternImage(13, 5), {});
    const auto depth = [&good](quint32 bits) {
        QByteArray bmp = good;
        // Only the depth field changes; the rows stay as they were, so the refusal must come from
        // the header.
        putLittleEndian(bmp, 28, bits, 2);
        return bmp;
    };
    QTest::newRow("RLE8") << buildBmp(IndexedImage{2, 2, {}}, {}, bytes({2, 4, 0, 0, 2, 6, 0, 1}), 1) << 2000;
    QTest::newRow("4 bits") << depth(4) << 2000;
    QTest::newRow("1 bit") << depth(1) << 2000;
    // Of 80 pixel bytes 75 remain. That is still more than the 65 that unpadded rows would need,
    // so the cut file must not pass for an unpadded one.
    QTest::newRow("cut short inside its rows") << good.chopped(5) << 2000;
    // The pixels start at 1078, so a head of 1000 bytes ends inside the colour table although the
    // file itself is whole.
    QTest::newRow("pixels past the bytes read") << good << 1000;
}

// A writer that sends rows from the file as they lie takes none that are
// packed, compressed or missing: those are read whole, or refused.
void TestBmpImport::onlyPlainEightBitRowsAreTakenAsStored()
{
    QFETCH(QByteArray, bmp);
    QFETCH(int, headBytes);
    // The head lengths may exceed the file, and first() must not be asked for more bytes than the
    // view has; 2000 therefore means the whole file.
    QVERIFY(!storedIndexedRows(QByteArrayView(bmp).first(std::min<qsizetype>(headBytes, bmp.size())), bmp.size()));
}

void TestBmpImport::readsRle8()
{
    // 6 x 4, rows counted from the bottom as stored.
    const QByteArray rle = bytes({3, 5, 0, 3, 1, 2, 3, 0, // row 0: run of three 5s, odd absolute run with its pad byte
                                  0, 0,                   // end of line
                                  0, 2, 2, 1,             // delta: row 1 stays empty, go to x 2 of row 2
                                  2, 9, 0, 0,             // two 9s, end of line
                                  0, 4, 7, 8, 9, 10,      // row 3: even absolute run, no pad
                                  0, 1});                 // end of bitmap: the rest stays 0
    // The rows are the coded ones in reverse order. Pixels skipped by an end of line, a delta or
    // the end marker must read as 0.
    const QByteArray expected = bytes({7, 8, 9, 10, 0, 0, // top row first
                                       0, 0, 9, 9, 0, 0,
                                       0, 0, 0, 0, 0, 0,
                                       5, 5, 5, 1, 2, 3});
    const Result<IndexedImage> decoded = decodeIndexedBmp(buildBmp(IndexedImage{6, 4, {}}, {}, rle, 1));
    QVERIFY2(decoded.ok(), qPrintable(decoded.error()));
    QCOMPARE(decoded->width, 6);
    QCOMPARE(decoded->height, 4);
    QCOMPARE(decoded->pixels, expected);

    // An end of line after the last row may stand for the end marker.
    const QByteArray noEndMarker = bytes({2, 4, 0, 0, 2, 6, 0, 0});
    // The final 0, 0 closes the second of two rows, so the picture is complete without 0, 1. With
    // a row still to come, the same ending is refused as "ends before the last row".
    const Result<IndexedImage> unmarked = decodeIndexedBmp(buildBmp(IndexedImage{2, 2, {}}, {}, noEndMarker, 1));
    QVERIFY2(unmarked.ok(), qPrintable(unmarked.error()));
    QCOMPARE(unmarked->pixels, bytes({6, 6, 4, 4}));
}

void TestBmpImport::readsLowDepths_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("width");
    // Rows are filled to whole groups of four bytes: 13 one-bit pixels use two bytes, with three
    // bits spare in the second, and two more bytes of fill, while 32 of them fill four bytes
    // exactly.
    QTest::newRow("1 bit, 13 wide: a row ends inside a byte") << 1 << 13;
    QTest::newRow("1 bit, 32 wide: no fill") << 1 << 32;
    QTest::newRow("2 bits, 7 wide") << 2 << 7;
    QTest::newRow("4 bits, 5 wide") << 4 << 5;
    QTest::newRow("4 bits, 8 wide: no fill") << 4 << 8;
}

// Pixels of less than a byte are their own index values, whatever the colours:
// a reader that took 1-bit files as black and white would swap them.
void TestBmpImport::readsLowDepths()
{
    QFETCH(int, bits);
    QFETCH(int, width);
    IndexedImage image = patternImage(width, 5, bits);
    // Brings the pattern into the range the depth can hold, 0 to 3 for 2 bits. The cast to
    // unsigned comes first because a negative char would give a negative remainder.
    for (char& pixel : image.pixels)
        pixel = static_cast<char>(static_cast<unsigned char>(pixel) % (1 << bits));
    QByteArray table(4 << bits, '\0');
    // Sets the second byte of each four-byte entry, rising evenly from 0 to 255: 0, 85, 170, 255
    // for 2 bits. The indices must come back unchanged all the same.
    for (int k = 0; k < (1 << bits); ++k)
        table[4 * k + 1] = static_cast<char>(k * 255 / ((1 << bits) - 1)); // the first colour the darkest
    const Result<IndexedImage> decoded = decodeIndexedBmp(test::paletteBmp(image, bits, table));
    QVERIFY2(decoded.ok(), qPrintable(decoded.error()));
    QCOMPARE(decoded->width, width);
    QCOMPARE(decoded->pixels, image.pixels);
}

void TestBmpImport::runsMayCoverTheRowPadding_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("coded");
    QTest::addColumn<QByteArray>("expected"); // top row first
    // Six pixels are stored as eight, so the two runs of four fill the padded row and the last two
    // 9s are dropped.
    QTest::newRow("RLE8, 6 wide: a run over the two padding pixels")
        << 8 << 6 << bytes({4, 7, 4, 9, 0, 0, 0, 1}) << bytes({7, 7, 7, 7, 9, 9});
    QTest::newRow("RLE8, 5 wide: an absolute run over the padding")
        << 8 << 5 << bytes({0, 8, 1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 1}) << bytes({1, 2, 3, 4, 5});
    QTest::newRow("RLE8, 7 wide, two rows: each row's padding dropped")
        << 8 << 7 << bytes({8, 3, 0, 0, 8, 4, 0, 0, 0, 1}) << bytes({4, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3, 3, 3});
    QTest::newRow("RLE4: a run alternates the two halves of its byte")
        << 4 << 5 << bytes({5, 0x12, 0, 0, 0, 1}) << bytes({1, 2, 1, 2, 1});
    // Five 4-bit pixels are padded to eight. The absolute run codes 1 to 7 and a 0 in four bytes,
    // an even number that needs no pad byte, and only the first five values are kept.
    QTest::newRow("RLE4, 5 wide: an absolute run over the padding")
        << 4 << 5 << bytes({0, 8, 0x12, 0x34, 0x56, 0x70, 0, 1}) << bytes({1, 2, 3, 4, 5});
}

// Some encoders code a row's padding pixels too; other readers drop them.
void TestBmpImport::runsMayCoverTheRowPadding()
{
    QFETCH(int, bits);
    QFETCH(int, width);
    QFETCH(QByteArray, coded);
    QFETCH(QByteArray, expected);
    const int height = int(expected.size() / width);
    // Compression 1 is RLE8 and 2 is RLE4. buildBmp writes a depth of 8, so the field at 28 is set
    // afterwards to match; otherwise the RLE4 files would be refused for a mismatch.
    QByteArray bmp = buildBmp(IndexedImage{width, height, {}}, {}, coded, bits == 8 ? 1 : 2);
    putLittleEndian(bmp, 28, quint32(bits), 2);
    const Result<IndexedImage> decoded = decodeIndexedBmp(bmp);
    QVERIFY2(decoded.ok(), qPrintable(decoded.error()));
    QCOMPARE(decoded->pixels, expected);
}

void TestBmpImport::refusesDamagedFiles_data()
{
    QTest::addColumn<QByteArray>("bmp");
    QTest::addColumn<QString>("expected");
    const QByteArray good = buildBmp(patternImage(13, 5), {});
    // Works on a fresh copy each time, so one damaged field never carries over into the next row.
    const auto changed = [&good](qsizetype at, quint32 value, int size) {
        QByteArray bmp = good;
        putLittleEndian(bmp, at, value, size);
        return bmp;
    };
    const auto rle = [](const QByteArray& data, bool topDown = false) {
        return buildBmp(IndexedImage{4, 2, {}}, {40, topDown, true, 0}, data, 1);
    };
    QTest::newRow("empty file") << QByteArray() << "BM";
    QTest::newRow("PNG signature") << QByteArray("\x89PNG\r\n\x1a\n").append(good.mid(8)) << "BM";
    // 12 bytes do not even hold the 14-byte file header; the 30 of the next row do, but end before
    // the information header is complete at 54.
    QTest::newRow("cut inside the file header") << good.first(12) << "cut short";
    QTest::newRow("cut inside the information header") << good.first(30) << "cut short";
    QTest::newRow("66-byte header") << changed(14, 66, 4) << "66-byte";
    QTest::newRow("16 bits per pixel") << changed(28, 16, 2) << "16 bits per pixel";
    QTest::newRow("24 bits per pixel") << changed(28, 24, 2) << "24 bits per pixel";
    QTest::newRow("3 bits per pixel") << changed(28, 3, 2) << "3 bits per pixel";
    QTest::newRow("RLE4 compression of 8-bit pixels") << changed(30, 2, 4) << "RLE4 compression for 8 bits";
    QTest::newRow("RLE8 compression of 4-bit pixels") << changed(30, 1, 4).replace(28, 2, bytes({4, 0})) << "RLE8 compression for 4 bits";
    QTest::newRow("bit fields compression") << changed(30, 3, 4) << "bit fields";
    QTest::newRow("two planes") << changed(26, 2, 2) << "planes";
    QTest::newRow("zero width") << changed(18, 0, 4) << "not a picture size";
    QTest::newRow("negative width") << changed(18, quint32(-13), 4) << "not a picture size";
    QTest::newRow("zero height") << changed(22, 0, 4) << "not a picture size";
    QTest::newRow("32768 wide") << changed(18, 32768, 4) << "at most 32767 pixels on each side";
    // This value has no positive counterpart in 32 bits, so a reader that simply negated it to get
    // the height of a top-down file would overflow.
    QTest::newRow("most negative height") << changed(22, 0x80000000u, 4) << "at most 32767 pixels on each side";
    // Both sides are 32767, which is allowed for a side; only their product, 1073676289 pixels, is
    // over the limit.
    QTest::newRow("above the pixel limit") << changed(18, 32767, 4).replace(22, 4, bytes({0xFF, 0x7F, 0, 0}))
                                           << QStringLiteral("at most %1 pixels").arg(kMaxFramePixels);
    // An offset equal to the file size is the first one outside it, as the last byte lies at size
    // - 1.
    QTest::newRow("pixel offset past the end") << changed(10, quint32(good.size()), 4) << "outside the file";
    QTest::newRow("pixel offset inside the header") << changed(10, 40, 4) << "inside its header";
    // The last four bytes are one pixel and three fill bytes, so a real pixel is missing and not
    // just padding.
    QTest::newRow("last row cut short") << good.chopped(4) << "cut short";
    QTest::newRow("RLE8 stored top-down") << rle(bytes({0, 1}), true) << "top-down";
    // The picture is 4 wide, which leaves no padding to take the fifth pixel. In the next row 5
    // pixels are padded to 8, so it takes a run of 9 to go too far.
    QTest::newRow("RLE8 run past the row's end") << rle(bytes({5, 1, 0, 1})) << "do not fit";
    QTest::newRow("RLE8 run past the row's padding") << buildBmp(IndexedImage{5, 1, {}}, {}, bytes({9, 1, 0, 1}), 1) << "do not fit";
    QTest::newRow("RLE8 absolute run past the row's end") << rle(bytes({2, 1, 0, 3, 1, 2, 3, 0, 0, 1})) << "do not fit";
    QTest::newRow("RLE8 delta out of the picture") << rle(bytes({0, 2, 5, 0, 0, 1})) << "leaves the picture";
    // Two ends of line lead past both rows, and the run that follows has no row to go into.
    QTest::newRow("RLE8 pixels below the last row") << rle(bytes({0, 0, 0, 0, 1, 1, 0, 1})) << "do not fit";
    QTest::newRow("RLE8 ends before the last row") << rle(bytes({4, 1, 0, 0})) << "ends before";
    QTest::newRow("RLE8 cut inside an absolute run") << rle(bytes({0, 4, 1, 2})) << "inside a run";
    QTest::newRow("RLE8 cut inside a delta") << rle(bytes({0, 2, 1})) << "inside a move";
}

void TestBmpImport::refusesDamagedFiles()
{
    QFETCH(QByteArray, bmp);
    QFETCH(QString, expected);
    const Result<IndexedImage> decoded = decodeIndexedBmp(bmp);
    QVERIFY(!decoded.ok());
    // The reason is checked too, so a file refused for something other than its intended damage
    // fails the test.
    QVERIFY2(decoded.error().contains(expected), qPrintable(decoded.error()));
}

void TestBmpImport::checksTheFrameSize()
{
    const IndexedImage image = patternImage(32, 16);
    const QByteArray bmp = encodeBmp(image, Palette::fromPaletteFile({}, PaletteKind::Default).colourTable());

    const Result<IndexedImage> decoded = decodeIndexedBmp(bmp);
    QVERIFY2(decoded.ok(), qPrintable(decoded.error()));
    DecodedPicture picture;
    picture.indices = decoded.value();
    // Taking a different number of bytes would skew the frame in the game.
    const ImportPlan wrong = planImport(picture, QSize(64, 32), std::nullopt, ImportChoice{});
    QCOMPARE(wrong.action, ImportAction::Refuse);
    QCOMPARE(wrong.refusal, Refusal::SizeDiffers);
    QCOMPARE(wrong.reason, QStringLiteral("The picture is 32 x 16 but the frame is 64 x 32."));
    QCOMPARE(planImport(picture, QSize(32, 17), std::nullopt, ImportChoice{}).refusal, Refusal::SizeDiffers);
    // 16 x 32 holds the same 512 pixels as 32 x 16, so comparing only the number of bytes would
    // let it through.
    QCOMPARE(planImport(picture, QSize(16, 32), std::nullopt, ImportChoice{}).refusal, Refusal::SizeDiffers);

    const ImportPlan right = planImport(picture, QSize(32, 16), std::nullopt, ImportChoice{});
    QCOMPARE(right.action, ImportAction::Keep);
    QCOMPARE(right.pixels().pixels, image.pixels);
}

// Q_OBJECT is used in a source file here, so the generated moc code has to be included after the
// class.
QTEST_MAIN(TestBmpImport)
#include "tst_bmpimport.moc"
