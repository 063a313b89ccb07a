/*
 * Checks the two halves of a frame-set import: the JSON manifest that describes the frames, and
 * rewriteFrames, which puts new pictures into an existing PIX file. The manifest tests send data
 * through encodeManifest and decodeManifest and feed the decoder input it must refuse. The rewrite
 * tests work on a real file in a temporary folder and compare whole files byte for byte, together
 * with the list of files in the folder. That list shows whether a backup was made and whether
 * anything else was left behind.
 */
#include "core/exchange/FrameSetRewrite.h"
#include "core/exchange/Manifest.h"
#include "core/pix/PixEdit.h"
#include "core/pix/PixLayout.h"
#include "core/pix/PixWriter.h"
#include "support/ChangedBeforeTheRead.h"
#include "support/Fixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace quill;
using quill::test::patternFrame;
using quill::test::patternImage;
using quill::test::readFileOrFail;
using quill::test::writeFileOrFail;

namespace {

// Every file in the folder, hidden ones too, sorted.
QStringList filesBelow(const QString& root)
{
    // Subfolders are neither listed nor searched. Hidden files count, so that a leftover dot file
    // makes the comparisons fail.
    return QDir(root).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

// The manifest and the frame-set rewrite under the batch import.
class TestFrameSet : public QObject {
    Q_OBJECT

private slots:
    void manifestRoundTrip();
    void manifestRefusals_data();
    void manifestRefusals();
    void rewriteFramesMakesOneBackupAndOneRewrite();
    void rewriteFramesRefusesBeforeWriting_data();
    void rewriteFramesRefusesBeforeWriting();
    void plannedRewriteRefusesAFileChangedSince_data();
    void plannedRewriteRefusesAFileChangedSince();
};

void TestFrameSet::manifestRoundTrip()
{
    Manifest manifest{QStringLiteral("A.PIX"), QStringLiteral("grey"), {}};
    manifest.frames.append({0, "ROAD.PIX", 64, 32, QStringLiteral("ROAD.BMP"), pixelChecksum(patternImage(64, 32).pixels)});
    // A lone byte 0xE9 is not valid UTF-8 and a tab must be escaped in JSON, so this name survives
    // only if the coding takes care of both. The length 9 counts bytes.
    manifest.frames.append({1, QByteArray("caf\xe9\tmenu", 9), 3, 5, QStringLiteral("caf\xe9 menu.png"), "00ff"});
    const Result<Manifest> back = decodeManifest(encodeManifest(manifest));
    // Comes before the first use of back->, which needs a result that holds a manifest.
    QVERIFY2(back.ok(), qPrintable(back.error()));
    QCOMPARE(back->pixFile, manifest.pixFile);
    QCOMPARE(back->colours, manifest.colours);
    QCOMPARE(back->frames.size(), 2);
    for (int k = 0; k < 2; ++k) {
        QCOMPARE(back->frames[k].index, manifest.frames[k].index);
        QCOMPARE(back->frames[k].name, manifest.frames[k].name);
        QCOMPARE(back->frames[k].width, manifest.frames[k].width);
        QCOMPARE(back->frames[k].height, manifest.frames[k].height);
        QCOMPARE(back->frames[k].file, manifest.frames[k].file);
        QCOMPARE(back->frames[k].checksum, manifest.frames[k].checksum);
    }
    // Pins the checksum to the hex SHA-1 of the pixel bytes; the round trip alone would accept any
    // text.
    QCOMPARE(pixelChecksum(patternImage(64, 32).pixels), QCryptographicHash::hash(patternImage(64, 32).pixels, QCryptographicHash::Sha1).toHex());
}

void TestFrameSet::manifestRefusals_data()
{
    QTest::addColumn<QByteArray>("json");
    // Ends inside the open frame list. withFrame adds one entry and closes it, so those rows get
    // past the format and version and fail on the entry itself.
    const QByteArray head = R"({"format": "quillmark frame set", "version": 1, "frames": [)";
    auto withFrame = [&](const QByteArray& frame) { return head + frame + "]}"; };
    QTest::newRow("not JSON") << QByteArray("frame\tROAD.PIX\n");
    QTest::newRow("another program's JSON") << QByteArray(R"({"frames": []})");
    QTest::newRow("a later version") << QByteArray(R"({"format": "quillmark frame set", "version": 2, "frames": []})");
    QTest::newRow("no frame list") << QByteArray(R"({"format": "quillmark frame set", "version": 1})");
    QTest::newRow("file above the folder") << withFrame(R"({"index": 0, "name": "A.PIX", "width": 1, "height": 1, "file": "../A.BMP"})");
    QTest::newRow("file in a subfolder") << withFrame(R"({"index": 0, "name": "A.PIX", "width": 1, "height": 1, "file": "x/A.BMP"})");
    // The raw string keeps both backslashes for the JSON parser, which reads the path as C:\A.BMP.
    QTest::newRow("file by a Windows path") << withFrame(R"({"index": 0, "name": "A.PIX", "width": 1, "height": 1, "file": "C:\\A.BMP"})");
    QTest::newRow("no frame number") << withFrame(R"({"name": "A.PIX", "width": 1, "height": 1, "file": "A.BMP"})");
    // The parser turns the escape into U+0100, one more than the 255 that a single byte can hold.
    QTest::newRow("a name no PIX file holds") << withFrame(R"({"index": 0, "name": "\u0100.PIX", "width": 1, "height": 1, "file": "A.BMP"})");
}

void TestFrameSet::manifestRefusals()
{
    QFETCH(QByteArray, json);
    const Result<Manifest> manifest = decodeManifest(json);
    QVERIFY(!manifest.ok());
    QVERIFY(!manifest.error().isEmpty());
}

void TestFrameSet::rewriteFramesMakesOneBackupAndOneRewrite()
{
    QTemporaryDir dir;
    const QString pix = dir.filePath(QStringLiteral("SET.PIX"));
    const QList<PixFrame> frames{patternFrame("A.PIX", 8, 4, 0), patternFrame("B.PIX", 13, 7, 1), patternFrame("C.PIX", 320, 200, 2)};
    const QByteArray original = encodePix(frames);
    writeFileOrFail(pix, original);

    QList<PixFrame> expected = frames;
    // Each new picture keeps its frame's size, as rewriteFrames demands.
    expected[0].image = patternImage(8, 4, 10);
    expected[2].image = patternImage(320, 200, 12);
    // The replacements are listed out of frame order on purpose: frame 2 comes before frame 0.
    QVERIFY(rewriteFrames(pix, {{2, expected[2].image}, {0, expected[0].image}}).ok());
    // Comparing with a fresh encoding of all three frames also proves that frame 1 was left alone.
    QCOMPARE(readFileOrFail(pix), encodePix(expected));
    QCOMPARE(filesBelow(dir.path()), (QStringList{"SET.BAK", "SET.PIX"}));
    QCOMPARE(readFileOrFail(dir.filePath(QStringLiteral("SET.BAK"))), original);

    // A later rewrite keeps the backup of the file before its first change.
    expected[1].image = patternImage(13, 7, 11);
    QVERIFY(rewriteFrames(pix, {{1, expected[1].image}}).ok());
    QCOMPARE(readFileOrFail(pix), encodePix(expected));
    // The backup still holds the file from before both rewrites, not the state between them.
    QCOMPARE(readFileOrFail(dir.filePath(QStringLiteral("SET.BAK"))), original);

    // Nothing to write touches nothing.
    const QByteArray before = readFileOrFail(pix);
    // With the old backup gone, a new one made for an empty list would show up in the folder.
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("SET.BAK"))));
    QVERIFY(rewriteFrames(pix, {}).ok());
    QCOMPARE(filesBelow(dir.path()), QStringList{"SET.PIX"});
    QCOMPARE(readFileOrFail(pix), before);
}

void TestFrameSet::rewriteFramesRefusesBeforeWriting_data()
{
    QTest::addColumn<int>("badFrame");
    QTest::addColumn<int>("badWidth");
    QTest::addColumn<QString>("reason");
    // Frame 1 is 13 pixels wide, so 12 is refused. The message has to name the frame at fault, not
    // the good one before it.
    QTest::newRow("wrong size after a good frame") << 1 << 12 << "frame 1 \"B.PIX\"";
    // The file holds frames 0 and 1 only.
    QTest::newRow("no such frame") << 3 << 13 << "no frame number 3";
    // The size 8 by 4 is right for frame 0, so the repeat is the only thing wrong.
    QTest::newRow("a frame twice") << 0 << 8 << "twice";
}

void TestFrameSet::rewriteFramesRefusesBeforeWriting()
{
    QFETCH(int, badFrame);
    QFETCH(int, badWidth);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString pix = dir.filePath(QStringLiteral("SET.PIX"));
    const QByteArray original = encodePix({patternFrame("A.PIX", 8, 4, 0), patternFrame("B.PIX", 13, 7, 1)});
    writeFileOrFail(pix, original);
    // The first replacement is valid in each row, so code that wrote frames as it went would
    // already have changed the file. The height follows the frame, 4 for frame 0 and otherwise 7,
    // to keep it from being a second fault.
    const Status status = rewriteFrames(pix, {{0, patternImage(8, 4, 5)}, {badFrame, patternImage(badWidth, badFrame == 0 ? 4 : 7, 6)}});
    QVERIFY(!status.ok());
    QVERIFY2(status.error().contains(reason), qPrintable(status.error()));
    QCOMPARE(readFileOrFail(pix), original);
    // A refusal must come before the backup too, so no SET.BAK may appear.
    QCOMPARE(filesBelow(dir.path()), QStringList{"SET.PIX"});
}

namespace {

using Change = std::function<QByteArray(const QByteArray&)>;

// A failed result becomes an empty array rather than stopping the test here; the callers' checks
// then fail on it.
QByteArray orFail(const Result<QByteArray>& bytes)
{
    return bytes ? bytes.value() : QByteArray();
}

} // namespace

void TestFrameSet::plannedRewriteRefusesAFileChangedSince_data()
{
    QTest::addColumn<Change>("change"); // another program's, before the lock
    QTest::addColumn<bool>("refused");
    // Test data is matched to its column by exact type, so each lambda is wrapped in Change before
    // it goes in.
    QTest::newRow("nothing changed") << Change([](const QByteArray& pix) { return pix; }) << false;
    // Frame 0 keeps its name and its 6 by 3 size, and the plan records nothing else, so the
    // rewrite may go ahead.
    QTest::newRow("another frame's pixels changed")
        << Change([](const QByteArray& pix) { return orFail(replaceFrame(pix, 0, patternImage(6, 3, 8))); }) << false;
    // Frame 1 is now the old A.PIX, which has the same 6 by 3 size as B.PIX. Size alone would let
    // the picture land on the wrong frame.
    QTest::newRow("a frame put in front")
        << Change([](const QByteArray& pix) { return orFail(addFrame(pix, patternFrame("NEW.PIX", 6, 3, 4), 0)); }) << true;
    QTest::newRow("a frame removed")
        << Change([](const QByteArray& pix) { return orFail(removeFrame(pix, 0)); }) << true;
    QTest::newRow("the frame renamed")
        << Change([](const QByteArray& pix) { return orFail(renameFrame(pix, 1, "OTHER.PIX")); }) << true;
    // Frame 2 is not the one being replaced, yet its new size is enough to refuse: the plan covers
    // the whole list.
    QTest::newRow("a frame resized")
        << Change([](const QByteArray& pix) { return orFail(replaceFrame(pix, 2, patternImage(2, 2, 8))); }) << true;
}

// Frame 1's picture was judged against the frames A, B, C as first read.
void TestFrameSet::plannedRewriteRefusesAFileChangedSince()
{
    QFETCH(Change, change);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    const QString pix = dir.filePath(QStringLiteral("SET.PIX"));
    const QByteArray original = encodePix({patternFrame("A.PIX", 6, 3, 1), patternFrame("B.PIX", 6, 3, 2), patternFrame("C.PIX", 5, 5, 3)});
    writeFileOrFail(pix, original);
    // Must match the names and sizes in original, or even the unchanged row would be refused.
    const QList<FrameShape> planned{{"A.PIX", 6, 3}, {"B.PIX", 6, 3}, {"C.PIX", 5, 5}};
    const IndexedImage picture = patternImage(6, 3, 9);
    // Worked out apart from the file, as the content expected there once the other program has
    // made its change.
    const QByteArray changed = change(original);
    // Catches a change that failed, which orFail hands over as an empty array.
    QVERIFY(!changed.isEmpty());

    // The test writes only the original; the change reaches the file through ops, during the
    // rewrite.
    test::ChangedBeforeTheRead ops(pix, change);
    const Status status = rewriteFrames(pix, {{1, picture}}, planned, ops);
    QCOMPARE(status.ok(), !refused);
    if (refused) {
        QVERIFY2(status.error().contains(QLatin1String("changed by another program")), qPrintable(status.error()));
        // On refusal the other program's version stays as it is, with no backup beside it.
        QCOMPARE(readFileOrFail(pix), changed);
        QCOMPARE(filesBelow(dir.path()), QStringList{"SET.PIX"});
        return;
    }
    // The picture goes into the changed file, not the original, so new pixels in frame 0 survive
    // the rewrite of frame 1.
    QCOMPARE(readFileOrFail(pix), orFail(replaceFrame(changed, 1, picture)));
}

QTEST_GUILESS_MAIN(TestFrameSet)
#include "tst_frameset.moc"
