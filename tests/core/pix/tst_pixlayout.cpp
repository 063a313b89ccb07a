/*
 * Builds small PIX files in memory and checks that the frame index finds the right frames, names
 * and pixels in them, or stops with the right outcome when the bytes are damaged. The written
 * bytes are first pinned to fixed offsets, because the other tests use the same writer to make
 * their input. Edge cases and damaged files come as data rows: a row supplies the bytes and the
 * expected result, and one test body checks it. Damaged and random input is indexed twice, from
 * the whole buffer and through a piecewise read callback, and the two results must agree in frames
 * and error text.
 */
#include "core/pix/IndexedImage.h"
#include "core/pix/PixLayout.h"
#include "core/pix/PixWriter.h"
#include "support/Fixtures.h"

#include <QRandomGenerator>
#include <QTest>

using namespace quill;
using quill::test::patternFrame;

namespace {

int byteAt(const QByteArray& bytes, qint64 at)
{
    // Plain char may be signed, so without the cast a byte such as 0x9C could come back negative
    // and spoil the sums built from two bytes.
    return static_cast<unsigned char>(bytes[at]);
}

void setBigEndian16(QByteArray& bytes, qint64 at, int value)
{
    // The high byte goes first: 40000 is 0x9C40, stored as 0x9C then 0x40. The value must fit in
    // 16 bits, as higher bits are lost.
    bytes[at] = static_cast<char>(value >> 8);
    bytes[at + 1] = static_cast<char>(value & 0xFF);
}

// The index as a reader that reads piece by piece makes it, and whether it
// only ever asked for a frame's fields and name.
struct PieceIndex {
    FrameIndex index;
    bool onlyHeads = true;
};

PieceIndex indexPieceByPiece(const QByteArray& bytes)
{
    PieceIndex made;
    // The lambda captures the result by reference, so the flag gathers over all reads while the
    // index is being built; one oversized request leaves it false for good.
    made.index = indexFramesRead([&](qint64 offset, qint64 length) {
        made.onlyHeads = made.onlyHeads && length <= kFrameHeadBytes;
        // A read at or past the end gives no bytes, and one that straddles the end gives the bytes
        // that are left, as a file would.
        return offset < bytes.size() ? bytes.mid(offset, length) : QByteArray();
    });
    return made;
}

// The same frames at the same places, and the same reason for stopping.
bool sameIndex(const FrameIndex& a, const FrameIndex& b)
{
    // The counts must match before the loop, which uses one index for both lists.
    if (a.error != b.error || a.frames.size() != b.frames.size())
        return false;
    for (qsizetype k = 0; k < a.frames.size(); ++k) {
        const FrameLocation& x = a.frames[k];
        const FrameLocation& y = b.frames[k];
        if (x.offset != y.offset || x.rowLength != y.rowLength || x.height != y.height || x.name != y.name || x.pixelOffset != y.pixelOffset)
            return false;
    }
    return true;
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class TestPixLayout : public QObject {
    Q_OBJECT

private slots:
    void writerFollowsTheLayoutTable();
    void indexesEveryFrame();
    void indexEdgeCases_data();
    void indexEdgeCases();
    void damagedHeadersFail_data();
    void damagedHeadersFail();
    void truncatedRowsReadAsZero();
    void randomBytesNeverBreakTheIndex();
};

// The writer is the tests' fixture builder, so it is checked against fixed
// offsets rather than against the reader.
void TestPixLayout::writerFollowsTheLayoutTable()
{
    const QByteArray pix = encodePix({patternFrame("ROAD.PIX", 5, 3), patternFrame("B.PIX", 2, 2, 1)});
    QCOMPARE(byteAt(pix, 25) * 256 + byteAt(pix, 26), 5);
    QCOMPARE(byteAt(pix, 29) * 256 + byteAt(pix, 30), 3);
    // The explicit length keeps the closing zero in the comparison. The name starts 10 bytes into
    // the frame at 25, so its 8 letters and the zero fill bytes 35 to 43.
    QCOMPARE(pix.mid(35, 9), QByteArray("ROAD.PIX\0", 9));
    QCOMPARE(pix.mid(44, 4), QByteArray("\0\0\0\x21", 4));
    QCOMPARE(byteAt(pix, 59), 1); // the second 4-byte number ends in a byte 1
    // A frame's header is 27 bytes plus the length of its name, so the pixels start at 60,
    // directly after the byte checked at 59.
    const qint64 pixels = 25 + 27 + 8;
    QCOMPARE(pix.mid(pixels, 15), test::patternImage(5, 3).pixels);
    // Rows have no padding, so 5 by 3 pixels take 15 bytes, and 17 more separate them from the
    // next frame: 60 + 15 + 17 = 92.
    const qint64 second = pixels + 15 + 17;
    QCOMPARE(byteAt(pix, second) * 256 + byteAt(pix, second + 1), 2);
    QCOMPARE(pix.mid(second + 10, 6), QByteArray("B.PIX\0", 6));
    // The last frame is followed by 8 bytes instead of 17: 92 + 27 + 5 + 4 + 8 = 136.
    QCOMPARE(pix.size(), second + 27 + 5 + 4 + 8);
}

void TestPixLayout::indexesEveryFrame()
{
    const QList<PixFrame> frames = {patternFrame("ROAD.PIX", 64, 32), patternFrame("ODD.PIX", 13, 7, 1),
                                    patternFrame("LAST.PIX", 1, 1, 2)};
    const QByteArray pix = encodePix(frames);
    const FrameIndex index = indexFrames(pix);
    QVERIFY2(index.ok(), qPrintable(index.error));
    QCOMPARE(index.frames.size(), 3);
    QCOMPARE(index.frames[0].offset, kFirstFrameOffset);
    for (int k = 0; k < 3; ++k) {
        QCOMPARE(index.frames[k].name, frames[k].name);
        QCOMPARE(index.frames[k].rowLength, frames[k].image.width);
        QCOMPARE(index.frames[k].height, frames[k].image.height);
        QCOMPARE(readFramePixels(pix, index.frames[k]).pixels, frames[k].image.pixels);
        if (k > 0)
            QCOMPARE(index.frames[k].offset, index.frames[k - 1].nextOffset());
    }
}

void TestPixLayout::indexEdgeCases_data()
{
    QTest::addColumn<QList<PixFrame>>("frames");
    QTest::addColumn<QByteArray>("tail");

    QTest::newRow("single frame") << QList<PixFrame>{patternFrame("ONLY.PIX", 8, 8)} << QByteArray();
    // The block after a name holds the byte 0x21, which is '!'. An index that looked for that byte
    // instead of the closing zero would stop inside these names.
    QTest::newRow("name holding '!' is not cut and its pixels are found")
        << QList<PixFrame>{patternFrame("A!B.PIX", 4, 4), patternFrame("WOW!.PIX", 3, 5, 1), patternFrame("C.PIX", 2, 2, 2)}
        << QByteArray();
    QTest::newRow("names longer than twelve characters")
        << QList<PixFrame>{patternFrame("AVERYLONGFRAMENAME.PIX", 4, 4), patternFrame("ANOTHERLONGNAME_01.PIX", 6, 2, 1),
                           patternFrame("SHORT.PIX", 2, 3, 2)}
        << QByteArray();
    // With no pixels to skip, the next frame must still be found 17 bytes after the pixel offset.
    QTest::newRow("zero-sized frame") << QList<PixFrame>{patternFrame("EMPTY.PIX", 0, 0), patternFrame("NEXT.PIX", 3, 3)}
                                      << QByteArray();
    // The closing zero counts toward the scan, so the longest name is one byte shorter than the
    // bound.
    QTest::newRow("longest name the scan takes") << QList<PixFrame>{patternFrame(QByteArray(kMaxNameScan - 1, 'L'), 3, 2),
                                                                   patternFrame("NEXT.PIX", 2, 2, 1)}
                                                 << QByteArray();
    // The 8 closing bytes and these 5 make 13, fewer than the 17 that come before a next frame, so
    // none can start here.
    QTest::newRow("trailing bytes shorter than a header")
        << QList<PixFrame>{patternFrame("A.PIX", 4, 4), patternFrame("B.PIX", 4, 4, 1)} << QByteArray(5, '\x7f');
}

// The index lists exactly the frames written, whatever their names, and a tail
// too short to hold a frame ends it quietly.
void TestPixLayout::indexEdgeCases()
{
    QFETCH(QList<PixFrame>, frames);
    QFETCH(QByteArray, tail);
    const QByteArray pix = encodePix(frames) + tail;
    const FrameIndex index = indexFrames(pix);
    QVERIFY2(index.ok(), qPrintable(index.error));
    QCOMPARE(index.frames.size(), frames.size());
    for (int k = 0; k < frames.size(); ++k) {
        QCOMPARE(index.frames[k].name, frames[k].name);
        QCOMPARE(readFramePixels(pix, index.frames[k]).pixels, frames[k].image.pixels);
    }
}

void TestPixLayout::damagedHeadersFail_data()
{
    QTest::addColumn<QByteArray>("pix");
    QTest::addColumn<int>("framesBeforeFailure");
    QTest::addColumn<bool>("failure");

    const QByteArray three = encodePix({patternFrame("A.PIX", 4, 4), patternFrame("B.PIX", 4, 4, 1), patternFrame("C.PIX", 4, 4, 2)});
    // The undamaged index supplies the places to damage. A frame here takes 27 + 5 + 16 + 17 = 65
    // bytes, so the three start at 25, 90 and 155.
    const FrameIndex good = indexFrames(three);

    QByteArray wideFirst = three;
    setBigEndian16(wideFirst, 25, 32768);
    QTest::newRow("first frame 32768 wide") << wideFirst << 0 << true;

    QByteArray tallThird = three;
    setBigEndian16(tallThird, good.frames[2].offset + 4, 40000);
    QTest::newRow("third frame 40000 high keeps the two before it") << tallThird << 2 << true;

    QByteArray huge = three;
    setBigEndian16(huge, good.frames[1].offset, 8192);
    // Both sides pass the limit on a single dimension, but 8192 * 8193 is 67117056, just over 64
    // Mi (67108864), so the product alone causes the refusal.
    setBigEndian16(huge, good.frames[1].offset + 4, 8193);
    QTest::newRow("frame above 64 Mi pixels") << huge << 1 << true;

    QByteArray exact = three;
    setBigEndian16(exact, good.frames[2].offset, 8192);
    setBigEndian16(exact, good.frames[2].offset + 4, 8192);
    // The limit itself is allowed, and missing pixel bytes are no error for the index, so all
    // three frames are listed.
    QTest::newRow("frame of exactly 64 Mi pixels is truncated, not refused") << exact << 3 << false;

    const QByteArray secondName = three.left(good.frames[1].offset + 10);
    // The rest of the file follows the letters, so the scan reaches its bound before the bytes run
    // out. The next row stops one letter short of the bound and runs out first, which counts as a
    // normal end.
    QTest::newRow("name past the scan bound is damage") << secondName + QByteArray(kMaxNameScan, 'N') + three.mid(secondName.size())
                                                        << 1 << true;
    QTest::newRow("name cut by the end of the file ends the frames") << secondName + QByteArray(kMaxNameScan - 1, 'N') << 1 << false;

    QByteArray emptyName = three;
    emptyName[good.frames[1].offset + 10] = '\0';
    QTest::newRow("empty name ends the frames") << emptyName << 1 << false;

    QTest::newRow("cut inside the second header") << three.left(good.frames[1].offset + 3) << 1 << false;
    // A file without a complete first frame is an error, whereas the same kind of cut in a later
    // frame just ends the list.
    QTest::newRow("empty file") << QByteArray() << 0 << true;
    QTest::newRow("shorter than the first name") << three.left(34) << 0 << true;
    QTest::newRow("first name never ends") << three.left(35) + QByteArray(400, 'x') << 0 << true;
}

void TestPixLayout::damagedHeadersFail()
{
    QFETCH(QByteArray, pix);
    QFETCH(int, framesBeforeFailure);
    QFETCH(bool, failure);
    const FrameIndex index = indexFrames(pix);
    QCOMPARE(index.frames.size(), framesBeforeFailure);
    QCOMPARE(!index.ok(), failure);
    if (failure)
        QVERIFY(!index.error.isEmpty());
    // A reader that reads the file piece by piece finds the same, the reason
    // (with the byte it names) included.
    const PieceIndex pieces = indexPieceByPiece(pix);
    QVERIFY2(sameIndex(pieces.index, index), qPrintable(pieces.index.error + QLatin1String(" / ") + index.error));
    QVERIFY(pieces.onlyHeads);
}

void TestPixLayout::truncatedRowsReadAsZero()
{
    const QByteArray pix = encodePix({patternFrame("CUT.PIX", 10, 10)});
    const Result<FrameLocation> frame = firstFrame(pix);
    QVERIFY(frame.ok());
    // 35 of the 100 pixels remain: three full rows of 10 and half of the fourth. The location
    // comes from the whole file, so the image must keep its full size, with 65 zeros at the end.
    const QByteArray cut = pix.left(frame->pixelOffset + 35);
    const IndexedImage image = readFramePixels(cut, frame.value());
    QCOMPARE(image.pixels.size(), 100);
    QCOMPARE(image.pixels.left(35), test::patternImage(10, 10).pixels.left(35));
    QCOMPARE(image.pixels.mid(35), QByteArray(65, '\0'));
}

// Garbage must end in a clean result: frames that follow one another, each
// inside the limits, never a read outside the buffer (the sanitizer build
// checks that part).
void TestPixLayout::randomBytesNeverBreakTheIndex()
{
    // The fixed seed repeats the same inputs on every run, so a failing round can be reproduced.
    QRandomGenerator random(20261220);
    const QByteArray valid = encodePix({patternFrame("A.PIX", 4, 4), patternFrame("B.PIX", 3, 3, 1)});
    for (int round = 0; round < 2000; ++round) {
        // Odd rounds damage about one byte in eight of a valid file, which gets past the first
        // header more often; even rounds are pure noise of 0 to 399 bytes.
        QByteArray bytes = round % 2 ? valid : QByteArray(int(random.bounded(400)), '\0');
        for (char& b : bytes) {
            if (round % 2 == 0 || random.bounded(8) == 0)
                b = static_cast<char>(random.bounded(256));
        }
        const FrameIndex index = indexFrames(bytes);
        QVERIFY(sameIndex(indexPieceByPiece(bytes).index, index));
        for (qsizetype k = 0; k < index.frames.size(); ++k) {
            const FrameLocation& frame = index.frames[k];
            QVERIFY(frame.rowLength <= kMaxDimension && frame.height <= kMaxDimension);
            QVERIFY(frame.pixelCount() <= kMaxFramePixels);
            // The name starts 10 bytes into the frame and has at least its closing zero, so the
            // pixels must lie beyond that.
            QVERIFY(frame.pixelOffset > frame.offset + 10);
            if (k > 0)
                QCOMPARE(frame.offset, index.frames[k - 1].nextOffset());
            // A damaged header may claim up to 64 Mi pixels in a tiny buffer, and reading fills
            // the full size with zeros, so just the small frames are read in these 2000 rounds.
            if (frame.pixelCount() < 4096)
                QCOMPARE(readFramePixels(bytes, frame).pixels.size(), frame.pixelCount());
        }
    }
}

QTEST_GUILESS_MAIN(TestPixLayout)
#include "tst_pixlayout.moc"
