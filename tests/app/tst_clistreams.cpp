/*
 * Runs the command line on small PIX files and checks exit codes, both output streams and the
 * bytes left on disk. The import and add tests write kFrames to a temporary folder, run the
 * command and compare the whole file with an expected encoding or with the file of a second run.
 * That folder exists only once a test body runs, so the data rows carry the placeholders @pix and
 * @rgb, which must be replaced before the call.
 */
#include "CliProcess.h"
#include "core/pix/BmpWriter.h"
#include "core/pix/Palette.h"
#include "core/pix/PixWriter.h"
#include "images/PngExchange.h"
#include "support/Fixtures.h"
#include "support/PictureFiles.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using quill::test::patternFrame;
using quill::test::patternImage;
using quill::test::readFileOrFail;
using quill::test::Run;
using quill::test::runCli;
using quill::test::writeFileOrFail;

// Makes PixFrame known to Qt's meta-type system, for the list of frames that a data row carries.
Q_DECLARE_METATYPE(quill::PixFrame)

// Pictures through a pipe (PICTURE -) and --quiet, as scripts use them.
class TestCliStreams : public QObject {
    Q_OBJECT
private slots:
    void pictureFromStandardInput_data();
    void pictureFromStandardInput();
    void quietKeepsOnlyResults_data();
    void quietKeepsOnlyResults();
    void packCannotNameAFrameAfterStandardInput();
};

namespace {

// The frames differ in size, so a picture made for one does not fit the other.
const QList<PixFrame> kFrames = {patternFrame("A.PIX", 8, 4), patternFrame("B.PIX", 5, 3, 1)};

// The expected frames hold the picture's pixel numbers unchanged, so this has to be a table that
// import and add accept without --match.
QByteArray greyTable()
{
    return buildColourTable({}, 0, PaletteKind::Default);
}

// A true-colour picture of `width` x `height`: only --match takes it.
QByteArray rgbPng(int width, int height)
{
    QList<QByteArray> rows;
    for (int y = 0; y < height; ++y) {
        QByteArray row;
        // Three bytes a pixel: the one at x = 1, y = 2 is 40, 120, 200. Values past 255 wrap, so
        // at x = 7 the first byte is 280 - 256 = 24.
        for (int x = 0; x < width; ++x)
            row += QByteArray(1, char(x * 40)) + char(y * 60) + char(200);
        rows.append(row);
    }
    return test::pngFile(width, height, 8, 2, rows);
}

// Takes the list by value, so a row states only what differs and kFrames itself stays as it was.
QList<PixFrame> with(QList<PixFrame> frames, const std::function<void(QList<PixFrame>&)>& change)
{
    change(frames);
    return frames;
}

} // namespace

void TestCliStreams::pictureFromStandardInput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QList<PixFrame>>("expected");
    // B.PIX's own size, so the import needs no --resize; `a` below matches frame 0 in the same
    // way.
    const IndexedImage b = patternImage(5, 3, 9);
    const IndexedImage added = patternImage(6, 2, 4);
    QTest::newRow("import, a BMP") << QStringList{"import", "@pix", "B.PIX", "-"} << encodeBmp(b, greyTable())
                                   << with(kFrames, [&](auto& f) { f[1].image = b; });
    const IndexedImage a = patternImage(8, 4, 3);
    QTest::newRow("import, a PNG") << QStringList{"import", "@pix", "#0", "-"} << encodeIndexedPng(a, greyTable()).value()
                                   << with(kFrames, [&](auto& f) { f[0].image = a; });
    // Inserting at 1 moves B.PIX to 2: the expected order is A.PIX, NEW.PIX, B.PIX.
    QTest::newRow("add, a PNG") << QStringList{"add", "@pix", "NEW.PIX", "-", "--at", "1"} << encodeIndexedPng(added, greyTable()).value()
                                << with(kFrames, [&](auto& f) { f.insert(1, PixFrame{"NEW.PIX", added}); });
}

void TestCliStreams::pictureFromStandardInput()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(QList<PixFrame>, expected);
    QTemporaryDir dir;
    const QString pix = dir.filePath(QStringLiteral("FILE.PIX"));
    writeFileOrFail(pix, encodePix(kFrames));
    args.replaceInStrings(QStringLiteral("@pix"), pix);
    const Run run = runCli(args, &input);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    // Comparing whole files also shows that the frames not named were left alone.
    QCOMPARE(readFileOrFail(pix), encodePix(expected));

    // A picture that is not one names standard input, not a file called "-".
    const QByteArray notAPicture = "not a picture";
    // This run starts from the file the first one changed, so the last comparison shows that a
    // refused picture writes nothing, not even a second NEW.PIX.
    const Run refused = runCli(args, &notAPicture);
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains("standard input") || refused.err.contains("picture"), refused.err.constData());
    QCOMPARE(readFileOrFail(pix), encodePix(expected));
}

void TestCliStreams::quietKeepsOnlyResults_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("import --match") << QStringList{"import", "@pix", "#0", "@rgb", "--match"};
    QTest::newRow("add --dither") << QStringList{"add", "@pix", "NEW.PIX", "@rgb", "--dither"};
}

// Without --quiet a match says what it did; with it, the same file and no line.
void TestCliStreams::quietKeepsOnlyResults()
{
    QFETCH(QStringList, args);
    QTemporaryDir dir;
    const QString game = dir.filePath(QStringLiteral("game"));
    QCOMPARE(runCli({QStringLiteral("make-sample"), game}).exitCode, 0);
    const QString rgb = dir.filePath(QStringLiteral("rgb.png"));
    writeFileOrFail(rgb, rgbPng(8, 4));
    QByteArray results[2];
    for (const bool quiet : {false, true}) {
        // Each run gets a file of its own with the same frames, so the second does not build on
        // the first one's result.
        const QString pix = dir.filePath(quiet ? QStringLiteral("QUIET.PIX") : QStringLiteral("LOUD.PIX"));
        writeFileOrFail(pix, encodePix(kFrames));
        QStringList call = args;
        call.replaceInStrings(QStringLiteral("@pix"), pix).replaceInStrings(QStringLiteral("@rgb"), rgb);
        call << QStringLiteral("--game") << game;
        if (quiet)
            call << QStringLiteral("--quiet");
        const Run run = runCli(call);
        QVERIFY2(run.exitCode == 0, run.err.constData());
        // The line about the match belongs to standard output; the error stream stays empty in
        // both runs.
        QCOMPARE(run.err, QByteArray());
        if (quiet)
            QCOMPARE(run.out, QByteArray());
        else
            QVERIFY2(run.out.contains("pixels matched exactly"), run.out.constData());
        results[quiet] = readFileOrFail(pix);
    }
    QCOMPARE(results[true], results[false]);
    // Two runs that changed nothing would also agree, so the result must differ from the start as
    // well.
    QVERIFY(results[true] != encodePix(kFrames));
}

void TestCliStreams::packCannotNameAFrameAfterStandardInput()
{
    QTemporaryDir dir;
    // A readable BMP, so the refusal is about the missing name and not the picture. It ends with
    // 2, where a picture that cannot be read ends with 1.
    const QByteArray input = encodeBmp(patternImage(2, 2), greyTable());
    const Run run = runCli({QStringLiteral("pack"), dir.filePath(QStringLiteral("NEW.PIX")), QStringLiteral("-")}, &input);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains("standard input"), run.err.constData());
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("NEW.PIX"))));
}

QTEST_APPLESS_MAIN(TestCliStreams)
#include "tst_clistreams.moc"
