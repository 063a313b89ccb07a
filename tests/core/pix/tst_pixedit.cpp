/*
 * Checks the edits of a PIX file held in memory: replacing, adding, removing, renaming, moving and
 * packing frames. Most tests start from markedFile, whose odd field values and stray tail show
 * bytes that an edit rebuilt where it should have copied. The new file is indexed afresh, since
 * offsets shift once a size or name changes, and span cuts a frame out of the old and the new file
 * for comparison. The splice tests hold the variants that return a replaced range to the same
 * result as the whole-file edits.
 */
#include "core/game/SampleGame.h"
#include "core/pix/IndexedImage.h"
#include "core/pix/PixEdit.h"
#include "core/pix/PixPack.h"
#include "core/pix/PixLayout.h"
#include "core/pix/PixSignature.h"
#include "core/pix/PixWriter.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

#include <functional>

using namespace quill;
using quill::test::patternFrame;
using quill::test::patternImage;

namespace {

using Edit = std::function<Result<QByteArray>()>;
using SpliceEdit = std::function<Result<PixSplice>(QByteArrayView)>;
using WholeEdit = std::function<Result<QByteArray>(QByteArrayView)>;

// Reads size bytes, at most 4, with the most significant first: 01 2C gives 1 * 256 + 44 = 300.
// The cast to unsigned char is needed because a byte above 7F would otherwise be sign-extended
// where char is signed and spoil the bits above it.
quint32 bigEndian(const QByteArray& bytes, qint64 at, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The inverse of bigEndian, written in place, so the file's length and the offsets of an existing
// index stay valid. For 300 in 2 bytes the shifts are 8 and 0, giving 01 and 2C; bits beyond size
// bytes are dropped.
void setBigEndian(QByteArray& bytes, qint64 at, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * (size - 1 - i))) & 0xFF);
}

// A frame's bytes by the layout table: from its header block's 8-byte header
// (9 bytes before the row-length field) to the end of its 8-byte end block.
QByteArray span(const QByteArray& pix, const FrameLocation& frame)
{
    // The location must come from an index of this same pix. Spans of one frame in two files can
    // be compared even where the frame has moved, because nothing in the cut depends on where it
    // starts.
    const qint64 start = frame.offset - 9;
    return pix.mid(start, frame.pixelOffset + frame.pixelCount() + 8 - start);
}

QList<FrameLocation> framesOf(const QByteArray& pix)
{
    // A failed index is logged and the frames found before the damage are still returned, so a
    // test that goes wrong afterwards has the reason in its output.
    const FrameIndex index = indexFrames(pix);
    if (!index.ok())
        qWarning("index failed: %s", qPrintable(index.error));
    return index.frames;
}

QByteArrayList namesOf(const QByteArray& pix)
{
    QByteArrayList names;
    for (const FrameLocation& frame : framesOf(pix))
        names << frame.name;
    return names;
}

// The length is given so that the array holds exactly these five bytes. Edits have to leave them
// behind the last frame, whichever frame that is afterwards.
const QByteArray kTail("\x7f\x7f\x7f\x7f\x7f", 5);

// Three frames whose fields the program does not interpret hold values no
// writer would choose, so a rewrite that rebuilds them instead of keeping
// them shows; frame 1's second size value is below its row length, as some
// of the game's frames have it; a few stray bytes follow the last frame.
QByteArray markedFile()
{
    QByteArray pix = encodePix({patternFrame("ROAD.PIX", 6, 4), patternFrame("WALL.PIX", 5, 3, 1), patternFrame("SKY.PIX", 4, 2, 2)});
    const QList<FrameLocation> frames = framesOf(pix);
    // The marks go into the two values after the height and the first four bytes of the end block.
    // They differ by frame, frame 2 getting A1A4, B1B4 and E0E1E2E5, so fields swapped between
    // frames show too. All writes keep the length, so frames stays valid throughout.
    for (int k = 0; k < frames.size(); ++k) {
        const FrameLocation& f = frames[k];
        setBigEndian(pix, f.offset + 6, 0xA1A2u + quint32(k), 2);
        setBigEndian(pix, f.offset + 8, 0xB1B2u + quint32(k), 2);
        setBigEndian(pix, f.pixelOffset + f.pixelCount(), 0xE0E1E2E3u + quint32(k), 4);
    }
    setBigEndian(pix, frames[1].offset + 2, 4, 2);
    return pix + kTail;
}

} // namespace

// The macro specialises a Qt template and has to stand at global scope, so the unnamed namespace
// is closed for it and opened again after. QTest needs the declarations to keep these function
// types in data columns.
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(SpliceEdit)
Q_DECLARE_METATYPE(WholeEdit)

namespace {

// One frame packed after frames named `earlier`, as the file it would start.
Result<QByteArray> packedOne(const QList<QByteArray>& earlier, const PixFrame& frame)
{
    // Joins the pieces behind a file header, as a caller that packs a frame at a time would. The
    // pieces are views, so they are copied while one is still alive. Returning Result<QByteArray>
    // lets the refusal rows use this like the other edits.
    const Result<PackedFrame> one = packFrame(earlier, frame);
    if (!one)
        return Error{one.error()};
    QByteArray bytes = packHeader();
    for (const QByteArrayView piece : one->pieces())
        bytes.append(piece);
    return bytes;
}

} // namespace

// The tests share no state: those that need a marked file build it anew through markedFile.
// Expected results are put together from spans of that file or read field by field, not from a
// stored sample.
class TestPixEdit : public QObject {
    Q_OBJECT

private slots:
    void sameSizeReplaceChangesOnlyThePixels();
    void resizeRewritesSizesAndKeepsTheRest_data();
    void resizeRewritesSizesAndKeepsTheRest();
    void addLaysOutANewFrameBetweenUntouchedOnes_data();
    void addLaysOutANewFrameBetweenUntouchedOnes();
    void removeKeepsTheOtherFramesByteForByte_data();
    void removeKeepsTheOtherFramesByteForByte();
    void renameKeepsEverythingButNameAndLength_data();
    void renameKeepsEverythingButNameAndLength();
    void moveReordersWholeFramesOnly_data();
    void moveReordersWholeFramesOnly();
    void ownNameOrPlaceGivesTheSameBytes();
    void splicesReplaceWholeFramesOnly_data();
    void splicesReplaceWholeFramesOnly();
    void packStartsLikeTheSampleGamesFiles();
    void refusals_data();
    void refusals();
    void frameNamesForPictures_data();
    void frameNamesForPictures();
};

void TestPixEdit::sameSizeReplaceChangesOnlyThePixels()
{
    const QByteArray pix = markedFile();
    const QList<FrameLocation> frames = framesOf(pix);
    for (int k = 0; k < frames.size(); ++k) {
        const FrameLocation& f = frames[k];
        const IndexedImage image = patternImage(f.rowLength, f.height, 40 + k);
        const Result<QByteArray> out = replaceFrame(pix, k, image);
        QVERIFY2(out.ok(), qPrintable(out.error()));
        QCOMPARE(out->size(), pix.size());
        QCOMPARE(out->mid(f.pixelOffset, f.pixelCount()), image.pixels);
        // Putting the old pixels back must give the old file again. This compares every byte
        // outside the pixels at once, headers, marks and tail included, without naming the fields.
        QByteArray restored = out.value();
        restored.replace(f.pixelOffset, f.pixelCount(), pix.mid(f.pixelOffset, f.pixelCount()));
        QCOMPARE(restored, pix); // even frame 1's second size value stays as it was
    }
}

void TestPixEdit::resizeRewritesSizesAndKeepsTheRest_data()
{
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    QTest::newRow("first frame grows") << 0 << 70 << 9;
    QTest::newRow("middle frame, second size below row length, shrinks") << 1 << 2 << 3;
    QTest::newRow("last frame becomes a strip") << 2 << 40 << 1;
    QTest::newRow("only the height changes") << 1 << 5 << 20;
}

void TestPixEdit::resizeRewritesSizesAndKeepsTheRest()
{
    QFETCH(int, frame);
    QFETCH(int, width);
    QFETCH(int, height);
    const QByteArray pix = markedFile();
    const QList<FrameLocation> before = framesOf(pix);
    const IndexedImage image = patternImage(width, height, 9);

    const Result<QByteArray> out = replaceFrame(pix, frame, image);
    QVERIFY2(out.ok(), qPrintable(out.error()));
    const QList<FrameLocation> after = framesOf(out.value());
    QCOMPARE(after.size(), before.size());
    // The other frames may have moved by the change in size, so they are compared by their spans
    // and not at their old offsets.
    for (int k = 0; k < before.size(); ++k) {
        QCOMPARE(after[k].name, before[k].name);
        if (k != frame)
            QCOMPARE(span(out.value(), after[k]), span(pix, before[k]));
    }
    QVERIFY(out->startsWith(pix.left(16)));
    QVERIFY(out->endsWith(kTail));

    const FrameLocation& old = before[frame];
    const FrameLocation& now = after[frame];
    const QByteArray& bytes = out.value();
    QCOMPARE(readFramePixels(bytes, now).pixels, image.pixels);
    QCOMPARE(bigEndian(bytes, now.offset, 2), quint32(width));
    // The second size value takes the new width as well. The middle frame's 4 beside a row length
    // of 5 is therefore kept by a same-size replace but not by a resize.
    QCOMPARE(bigEndian(bytes, now.offset + 2, 2), quint32(width));
    QCOMPARE(bigEndian(bytes, now.offset + 4, 2), quint32(height));
    // The block's length counts the pixels and the two 4-byte fields before them: 70 by 9 gives
    // 630 pixels and a length of 638.
    QCOMPARE(bigEndian(bytes, now.pixelOffset - 12, 4), quint32(width * height + 8));
    QCOMPARE(bigEndian(bytes, now.pixelOffset - 8, 4), quint32(width * height));
    // The two values after the height, the origin, in proportion to the
    // new size (these marks lie far outside the frame, so at the top).
    auto scaled = [](quint32 value, int from, int to) {
        // Rounds half up and stops at the largest 16-bit value. The middle frame's first mark,
        // 41379, going from width 5 to 2 gives 16551.6 and so 16552; the first frame's 41378 going
        // from 6 to 70 would be about 482743 and becomes 65535. An unchanged dimension returns the
        // value as it was.
        return quint32(std::min(65535.0, std::floor(double(value) * to / from + 0.5)));
    };
    QCOMPARE(bigEndian(bytes, now.offset + 6, 2), scaled(bigEndian(pix, old.offset + 6, 2), old.rowLength, width));
    QCOMPARE(bigEndian(bytes, now.offset + 8, 2), scaled(bigEndian(pix, old.offset + 8, 2), old.height, height));
    // Block header, pixel type, name and marker; the bytes per pixel; the
    // end block: all as the file had them.
    QCOMPARE(bytes.mid(now.offset - 9, 9), pix.mid(old.offset - 9, 9));
    // This stretch runs from the name up to the block length checked above, which is left out
    // because it has to change. Both ends are taken from each file's own offsets.
    QCOMPARE(bytes.mid(now.offset + 10, now.pixelOffset - 12 - (now.offset + 10)), pix.mid(old.offset + 10, old.pixelOffset - 12 - (old.offset + 10)));
    QCOMPARE(bytes.mid(now.pixelOffset - 4, 4), pix.mid(old.pixelOffset - 4, 4));
    QCOMPARE(bytes.mid(now.pixelOffset + now.pixelCount(), 8), pix.mid(old.pixelOffset + old.pixelCount(), 8));
}

void TestPixEdit::addLaysOutANewFrameBetweenUntouchedOnes_data()
{
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("position");

    QTest::newRow("before the first") << 0 << 0;
    QTest::newRow("between frames") << 2 << 2;
    QTest::newRow("after the last, by number") << 3 << 3;
    QTest::newRow("after the last, by default") << kAfterLastFrame << 3;
}

void TestPixEdit::addLaysOutANewFrameBetweenUntouchedOnes()
{
    QFETCH(int, at);
    QFETCH(int, position);
    const QByteArray pix = markedFile();
    const QList<FrameLocation> before = framesOf(pix);
    const PixFrame added = patternFrame("NEW.PIX", 7, 3, 5);

    const Result<QByteArray> out = addFrame(pix, added, at);
    QVERIFY2(out.ok(), qPrintable(out.error()));
    const QByteArray& bytes = out.value();
    QByteArrayList expectedNames{"ROAD.PIX", "WALL.PIX", "SKY.PIX"};
    expectedNames.insert(position, "NEW.PIX");
    QCOMPARE(namesOf(bytes), expectedNames);
    const QList<FrameLocation> after = framesOf(bytes);
    // old moves on only when an untouched frame is compared, so it skips the added one. With
    // position 2, new frames 0, 1 and 3 are held against old frames 0, 1 and 2.
    for (int k = 0, old = 0; k < after.size(); ++k) {
        if (k != position)
            QCOMPARE(span(bytes, after[k]), span(pix, before[old++]));
    }
    QVERIFY(bytes.startsWith(pix.left(16)));
    QVERIFY(bytes.endsWith(kTail));

    // The new frame follows the layout table field by field.
    const FrameLocation& f = after[position];
    QCOMPARE(bigEndian(bytes, f.offset - 9, 4), 3u);                 // header block type
    // The 12 is what the block holds besides the name's letters: 1 byte of pixel type, five 2-byte
    // values and the 0 that ends the name. For the seven letters of NEW.PIX that makes 19.
    QCOMPARE(bigEndian(bytes, f.offset - 5, 4), quint32(12 + 7));    // bytes after its header
    QCOMPARE(int(bytes[f.offset - 1]), 3);                           // 8-bit pixels
    QCOMPARE(bigEndian(bytes, f.offset, 2), 7u);
    QCOMPARE(bigEndian(bytes, f.offset + 2, 2), 7u);
    QCOMPARE(bigEndian(bytes, f.offset + 4, 2), 3u);
    QCOMPARE(bytes.mid(f.offset + 10, 8), QByteArray("NEW.PIX\0", 8));
    QCOMPARE(bigEndian(bytes, f.offset + 18, 4), 33u);               // pixel block type
    QCOMPARE(bigEndian(bytes, f.pixelOffset - 12, 4), quint32(21 + 8));
    QCOMPARE(bigEndian(bytes, f.pixelOffset - 8, 4), 21u);
    QCOMPARE(bigEndian(bytes, f.pixelOffset - 4, 4), 1u);
    QCOMPARE(readFramePixels(bytes, f).pixels, added.image.pixels);
    QCOMPARE(bytes.mid(f.pixelOffset + 21, 8), QByteArray(8, '\0')); // end block
}

void TestPixEdit::removeKeepsTheOtherFramesByteForByte_data()
{
    QTest::addColumn<int>("frame");
    QTest::newRow("first") << 0;
    QTest::newRow("middle") << 1;
    QTest::newRow("last, before the stray bytes") << 2;
}

void TestPixEdit::removeKeepsTheOtherFramesByteForByte()
{
    QFETCH(int, frame);
    const QByteArray pix = markedFile();
    // These locations still refer to the old file, so the spans below are cut from pix. Joined
    // between the lead-in and the tail, they make up the whole expected file.
    QList<FrameLocation> kept = framesOf(pix);
    kept.removeAt(frame);

    const Result<QByteArray> out = removeFrame(pix, frame);
    QVERIFY2(out.ok(), qPrintable(out.error()));
    const QList<FrameLocation> after = framesOf(out.value());
    QCOMPARE(after.size(), 2);
    QByteArray expected = pix.left(16);
    for (int k = 0; k < 2; ++k) {
        QCOMPARE(after[k].name, kept[k].name);
        expected += span(pix, kept[k]);
    }
    QCOMPARE(out.value(), expected + kTail);
}

void TestPixEdit::renameKeepsEverythingButNameAndLength_data()
{
    QTest::addColumn<int>("frame");
    QTest::addColumn<QByteArray>("name");

    QTest::newRow("first, to the longest name") << 0 << QByteArray("ABCDEFGH.PIX");
    QTest::newRow("middle, shorter") << 1 << QByteArray("W.PIX");
    QTest::newRow("last, same length, lower case") << 2 << QByteArray("sky.pix");
}

void TestPixEdit::renameKeepsEverythingButNameAndLength()
{
    QFETCH(int, frame);
    QFETCH(QByteArray, name);
    const QByteArray pix = markedFile();
    const QList<FrameLocation> before = framesOf(pix);

    const Result<QByteArray> out = renameFrame(pix, frame, name);
    QVERIFY2(out.ok(), qPrintable(out.error()));
    const QByteArray& bytes = out.value();
    const QList<FrameLocation> after = framesOf(bytes);
    QCOMPARE(after.size(), before.size());
    for (int k = 0; k < before.size(); ++k) {
        QCOMPARE(after[k].name, k == frame ? name : before[k].name);
        if (k != frame)
            QCOMPARE(span(bytes, after[k]), span(pix, before[k]));
    }
    const FrameLocation& f = after[frame];
    // The length field follows the name, which is why a rename touches two places. The limit
    // checked next is met even by the longest name: 12 letters, the closing 0 and the three
    // leading zero bytes of the block type 33 put its 21 byte at distance 16 from the name's
    // start.
    QCOMPARE(bigEndian(bytes, f.offset - 5, 4), quint32(12 + name.size()));
    // The game's own reader finds the pixel block's marker within 17 bytes of the name's start.
    QVERIFY(bytes.indexOf('\x21', f.offset + 10) < f.offset + 10 + 17);
    // Undoes the rename by hand and expects the old frame back. The span starts 9 bytes before the
    // row length, so the name, 10 bytes after it, is at 19, and the length field, 5 bytes before
    // it, is at 4. Whatever else the rename changed would remain as a difference.
    QByteArray renamedBack = span(bytes, f);
    renamedBack.replace(19, name.size(), before[frame].name);
    setBigEndian(renamedBack, 4, quint32(12 + before[frame].name.size()), 4);
    QCOMPARE(renamedBack, span(pix, before[frame]));
}

void TestPixEdit::moveReordersWholeFramesOnly_data()
{
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("to");
    QTest::addColumn<QList<int>>("order"); // the old numbers of the frames, in their new order

    QTest::newRow("first to last") << 0 << 2 << QList<int>{1, 2, 0};
    QTest::newRow("last to first") << 2 << 0 << QList<int>{2, 0, 1};
    QTest::newRow("middle down one") << 1 << 2 << QList<int>{0, 2, 1};
    QTest::newRow("middle up one") << 1 << 0 << QList<int>{1, 0, 2};
}

// Each frame's bytes travel whole (the fields no writer would choose with
// them); the file's lead-in and the stray bytes after the last frame stay put.
void TestPixEdit::moveReordersWholeFramesOnly()
{
    QFETCH(int, frame);
    QFETCH(int, to);
    QFETCH(QList<int>, order);
    const QByteArray pix = markedFile();
    const QList<FrameLocation> before = framesOf(pix);

    const Result<QByteArray> out = moveFrame(pix, frame, to);
    QVERIFY2(out.ok(), qPrintable(out.error()));
    // Builds the whole file in the order the row asks for, so a lost, doubled or misplaced frame
    // fails the one comparison below.
    QByteArray expected = pix.left(16);
    for (int k : order)
        expected += span(pix, before[k]);
    QCOMPARE(out.value(), expected + kTail);
    QCOMPARE(namesOf(out.value()).at(to), before[frame].name);
}

// What a window asks for when the user changes nothing: no new bytes, so
// nothing is worth a rewrite.
void TestPixEdit::ownNameOrPlaceGivesTheSameBytes()
{
    const QByteArray pix = markedFile();
    const Result<QByteArray> renamed = renameFrame(pix, 1, "WALL.PIX");
    QVERIFY2(renamed.ok(), qPrintable(renamed.error()));
    QCOMPARE(renamed.value(), pix);
    const Result<QByteArray> moved = moveFrame(pix, 2, 2);
    QVERIFY2(moved.ok(), qPrintable(moved.error()));
    QCOMPARE(moved.value(), pix);
}

void TestPixEdit::splicesReplaceWholeFramesOnly_data()
{
    QTest::addColumn<SpliceEdit>("splice");
    QTest::addColumn<WholeEdit>("whole");
    QTest::addColumn<int>("written"); // the frame the splice writes in the new file, -1 for none

    // The rows' lambdas run after this function has returned, so they copy image and added instead
    // of referring to them. Each row pairs a splice with the whole-file edit of the same
    // arguments, which serves as its expected result.
    const IndexedImage image = patternImage(3, 5, 9);
    const PixFrame added{"NEW.PIX", image};
    QTest::newRow("same-size pixels of the middle frame")
        << SpliceEdit([](QByteArrayView pix) { return replaceFrameSplice(pix, indexFrames(pix), 1, patternImage(5, 3, 4)); })
        << WholeEdit([](QByteArrayView pix) { return replaceFrame(pix, 1, patternImage(5, 3, 4)); }) << 1;
    QTest::newRow("the last frame resized")
        << SpliceEdit([=](QByteArrayView pix) { return replaceFrameSplice(pix, indexFrames(pix), 2, image); })
        << WholeEdit([=](QByteArrayView pix) { return replaceFrame(pix, 2, image); }) << 2;
    QTest::newRow("added first") << SpliceEdit([=](QByteArrayView pix) { return addFrameSplice(pix, indexFrames(pix), added, 0); })
                                 << WholeEdit([=](QByteArrayView pix) { return addFrame(pix, added, 0); }) << 0;
    QTest::newRow("added after the last, before the stray bytes")
        << SpliceEdit([=](QByteArrayView pix) { return addFrameSplice(pix, indexFrames(pix), added); })
        << WholeEdit([=](QByteArrayView pix) { return addFrame(pix, added); }) << 3;
    QTest::newRow("middle removed") << SpliceEdit([](QByteArrayView pix) { return removeFrameSplice(pix, indexFrames(pix), 1); })
                                    << WholeEdit([](QByteArrayView pix) { return removeFrame(pix, 1); }) << -1;
    QTest::newRow("first renamed longer")
        << SpliceEdit([](QByteArrayView pix) { return renameFrameSplice(pix, indexFrames(pix), 0, "ROADSIDE.PIX"); })
        << WholeEdit([](QByteArrayView pix) { return renameFrame(pix, 0, "ROADSIDE.PIX"); }) << 0;
    QTest::newRow("last renamed shorter") << SpliceEdit([](QByteArrayView pix) { return renameFrameSplice(pix, indexFrames(pix), 2, "S.PIX"); })
                                          << WholeEdit([](QByteArrayView pix) { return renameFrame(pix, 2, "S.PIX"); }) << 2;
}

// A rewrite streams the file's own bytes around a splice, so the splice must
// begin and end where frames do and hold nothing but the frame it writes.
void TestPixEdit::splicesReplaceWholeFramesOnly()
{
    QFETCH(SpliceEdit, splice);
    QFETCH(WholeEdit, whole);
    QFETCH(int, written);
    const QByteArray pix = markedFile();
    QList<qint64> boundaries;
    // Collects where each frame starts, at its block header, and where it ends, behind its end
    // block. These are the places between which a file's own bytes can be copied unchanged.
    for (const FrameLocation& frame : framesOf(pix))
        boundaries << frame.offset - 9 << frame.pixelOffset + frame.pixelCount() + 8;

    const Result<PixSplice> made = splice(pix);
    QVERIFY2(made.ok(), qPrintable(made.error()));
    QVERIFY2(boundaries.contains(made->from), qPrintable(QString::number(made->from)));
    QVERIFY2(boundaries.contains(made->to), qPrintable(QString::number(made->to)));
    const QByteArray applied = applySplice(pix, made.value());
    const Result<QByteArray> expected = whole(pix);
    QVERIFY2(expected.ok(), qPrintable(expected.error()));
    QCOMPARE(applied, expected.value());
    // A removal has nothing to put in. Otherwise insert must equal the written frame's span in the
    // new file, so neighbouring frames or tail bytes carried along would be caught even though the
    // applied result came out right.
    if (written < 0)
        QVERIFY(made->insert.isEmpty());
    else
        QCOMPARE(made->insert, span(applied, framesOf(applied)[written]));
}

void TestPixEdit::packStartsLikeTheSampleGamesFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeSampleGame(dir.path()).ok());
    const QByteArray sample = test::readFileOrFail(QDir(dir.path()).filePath(QStringLiteral("data/pixelmap/TEXTURES.PIX")));

    const QList<PixFrame> frames{patternFrame("A.PIX", 3, 3), patternFrame("B.PIX", 1, 9, 1), patternFrame("C.PIX", 9, 1, 2)};
    const Result<QByteArray> packed = packFrames(frames);
    QVERIFY2(packed.ok(), qPrintable(packed.error()));
    // The first 16 bytes are the lead-in before the first frame, compared with a file from the
    // generated sample game.
    QCOMPARE(packed->left(16), sample.left(16));
    QVERIFY(startsWithPixHeader(packed.value()));
    const QList<FrameLocation> index = framesOf(packed.value());
    QCOMPARE(index.size(), frames.size());
    for (int k = 0; k < frames.size(); ++k) {
        QCOMPARE(index[k].name, frames[k].name);
        QCOMPARE(readFramePixels(packed.value(), index[k]).pixels, frames[k].image.pixels);
    }
    // Made a frame at a time, the file is the same to the byte.
    QByteArray streamed = packHeader();
    // packFrame sees one frame at a time, so the caller has to keep the names already used for it
    // to find duplicates. A name is added after its frame is packed; added before, the frame would
    // clash with itself.
    QList<QByteArray> earlier;
    for (const PixFrame& frame : frames) {
        const Result<PackedFrame> one = packFrame(earlier, frame);
        QVERIFY2(one.ok(), qPrintable(one.error()));
        for (const QByteArrayView piece : one->pieces())
            streamed.append(piece);
        earlier.append(frame.name);
    }
    QCOMPARE(streamed, packed.value());
}

void TestPixEdit::refusals_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("because");

    const QByteArray pix = markedFile();
    const IndexedImage image = patternImage(3, 3);
    QByteArray overflow = pix;
    // A row length of 40000 is above the 32767 a frame may have, so the index stops at the last
    // frame. The row that uses this file renames frame 0, which is intact: an edit is refused when
    // the index is incomplete, whichever frame it is for.
    setBigEndian(overflow, framesOf(pix)[2].offset, 40000, 2);
    // Keeps 3 of the last frame's 8 pixels, so its header can still be read while its pixels and
    // end block are missing.
    const QByteArray cut = pix.left(framesOf(pix)[2].pixelOffset + 3);
    const QByteArray single = encodePix({patternFrame("ONLY.PIX", 2, 2)});

    QTest::newRow("empty name") << Edit([=] { return renameFrame(pix, 0, ""); }) << "empty";
    QTest::newRow("13 characters") << Edit([=] { return renameFrame(pix, 0, "ABCDEFGHI.PIX"); }) << "at most 12";
    QTest::newRow("a '!' ends a name for the game") << Edit([=] { return renameFrame(pix, 0, "HI!.PIX"); }) << "'!'";
    // The length 7 is spelled out because a plain literal would be taken as ending at the 0 byte,
    // leaving a one-letter name.
    QTest::newRow("a 0 byte would end the name early") << Edit([=] { return renameFrame(pix, 0, QByteArray("A\0B.PIX", 7)); }) << "ASCII";
    QTest::newRow("space") << Edit([=] { return addFrame(pix, {"A B.PIX", image}); }) << "ASCII";
    // The hex escapes end at T and at the dot, neither being a hex digit, so the bytes above ASCII
    // stand exactly where written.
    QTest::newRow("byte above ASCII") << Edit([=] { return addFrame(pix, {"\xC9T\xC9.PIX", image}); }) << "ASCII";
    QTest::newRow("add under a name the file has") << Edit([=] { return addFrame(pix, {"SKY.PIX", image}); }) << "already";
    QTest::newRow("rename to another frame's name") << Edit([=] { return renameFrame(pix, 0, "WALL.PIX"); }) << "already";
    QTest::newRow("add under a name the file has, in other letter case")
        << Edit([=] { return addFrame(pix, {"Sky.pix", image}); }) << "already has a frame named \"SKY.PIX\"";
    QTest::newRow("rename to another frame's name in lower case") << Edit([=] { return renameFrame(pix, 0, "wall.pix"); })
                                                                  << "letter case";
    QTest::newRow("pack two names that differ in case only")
        << Edit([=] { return packFrames({{"A.PIX", image}, {"a.pix", image}}); }) << "Two frames";
    // Three frames have places 0 to 2 to move to. Adding is different: there 3 is allowed and
    // means behind the last frame, so the row for adding beyond the end has to use 4.
    QTest::newRow("move past the last place") << Edit([=] { return moveFrame(pix, 0, 3); }) << "#0 to #2";
    QTest::newRow("move below the first place") << Edit([=] { return moveFrame(pix, 1, -1); }) << "#-1 is not";
    QTest::newRow("move a frame the file lacks") << Edit([=] { return moveFrame(pix, 3, 0); }) << "no frame #3";
    QTest::newRow("pack two frames of one name")
        << Edit([=] { return packFrames({{"A.PIX", image}, {"B.PIX", image}, {"A.PIX", image}}); }) << "Two frames";
    QTest::newRow("pack nothing") << Edit([=] { return packFrames({}); }) << "at least one";
    QTest::newRow("pack a frame at a time, a name an earlier frame has in other case")
        << Edit([=] { return packedOne({"A.PIX", "B.PIX"}, {"b.pix", image}); }) << "(#1 and #2, letter case aside)";
    QTest::newRow("pack a frame at a time, a name the index would cut at '!'")
        << Edit([=] { return packedOne({}, {"A!B.PIX", image}); }) << "'!'";
    QTest::newRow("pack a frame at a time, pixels short of the size")
        << Edit([=] { return packedOne({}, {"N.PIX", IndexedImage{4, 4, QByteArray(15, 'x')}}); }) << "15 bytes";
    QTest::newRow("frame number below 0") << Edit([=] { return removeFrame(pix, -1); }) << "no frame #-1";
    QTest::newRow("frame number past the last") << Edit([=] { return replaceFrame(pix, 3, image); }) << "no frame #3";
    QTest::newRow("add beyond the end") << Edit([=] { return addFrame(pix, {"N.PIX", image}, 4); }) << "#4";
    QTest::newRow("remove the only frame") << Edit([=] { return removeFrame(single, 0); }) << "only frame";
    QTest::newRow("picture without pixels") << Edit([=] { return replaceFrame(pix, 0, IndexedImage{}); }) << "1 to 32767";
    // The pixel count matches the size here, so the width is the one thing that can cause the
    // refusal; 32768 is one more than allowed.
    QTest::newRow("picture 32768 wide") << Edit([=] { return replaceFrame(pix, 0, IndexedImage{32768, 1, QByteArray(32768, 'x')}); })
                                        << "1 to 32767";
    QTest::newRow("pixels short of the size") << Edit([=] { return addFrame(pix, {"N.PIX", IndexedImage{4, 4, QByteArray(15, 'x')}}); })
                                              << "15 bytes";
    QTest::newRow("frame index stops at damage") << Edit([=] { return renameFrame(overflow, 0, "N.PIX"); }) << "Overflow";
    QTest::newRow("file cut inside its last frame") << Edit([=] { return addFrame(cut, {"N.PIX", image}); }) << "cut short";
    QTest::newRow("not a PIX file") << Edit([=] { return removeFrame(QByteArray(10, 'x'), 0); }) << "Not a PIX file";
}

// Each refusal names its reason; a wrong one would send the user after the wrong fault.
void TestPixEdit::refusals()
{
    QFETCH(Edit, edit);
    QFETCH(QString, because);
    const Result<QByteArray> out = edit();
    QVERIFY(!out.ok());
    QVERIFY2(out.error().contains(because), qPrintable(out.error()));
}

// A made name is the file name without folders and last extension, in capitals, with .PIX behind
// it. Names hold at most 12 characters and .PIX takes 4, so eight are left.
void TestPixEdit::frameNamesForPictures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("name"); // empty: refused

    QTest::newRow("lower case, extension replaced") << "bricks.png" << QByteArray("BRICKS.PIX");
    QTest::newRow("folders dropped") << "/home/me/art/road.bmp" << QByteArray("ROAD.PIX");
    QTest::newRow("only the last extension goes") << "a.b.png" << QByteArray("A.B.PIX");
    QTest::newRow("no extension") << "tyre" << QByteArray("TYRE.PIX");
    QTest::newRow("eight characters, the longest that fits") << "12345678.png" << QByteArray("12345678.PIX");
    QTest::newRow("nine characters") << "123456789.png" << QByteArray();
    QTest::newRow("nothing before the extension") << ".png" << QByteArray();
    QTest::newRow("space") << "my road.png" << QByteArray();
    // QString::toUpper turns this letter into SS, which would give a valid name of seven letters.
    // The row therefore fails if the characters are checked only after the change to capitals.
    QTest::newRow("non-ASCII letter") << QString::fromUtf8("stra\u00dfe.png") << QByteArray();
    QTest::newRow("character beyond Latin-1") << QString::fromUtf8("\u0420.png") << QByteArray();
}

void TestPixEdit::frameNamesForPictures()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, name);
    const Result<QByteArray> made = frameNameForPicture(path);
    // An empty name in a row stands for a refusal, so success and the expected name are checked
    // through one column. A refusal has to mention the picture by its file name.
    QCOMPARE(made.ok(), !name.isEmpty());
    if (made.ok())
        QCOMPARE(made.value(), name);
    else
        QVERIFY(made.error().contains(QFileInfo(path).fileName()));
}

QTEST_GUILESS_MAIN(TestPixEdit)
#include "tst_pixedit.moc"
