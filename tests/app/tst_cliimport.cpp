/*
 * Runs the command-line program on PIX files in temporary folders and judges import, import-set
 * and export-all by exit status, messages and the exact bytes left in the file. The helpers build
 * one 13 x 7 picture in several encodings, together with the indices it should leave in the frame,
 * using the palette of a sample game that is made once per process. initTestCase has to fill
 * m_frames first, because the import tests encode that list to make their input and again, with or
 * without a new frame 1, to make the expected file.
 */
#include "CliProcess.h"
#include "core/pix/BmpWriter.h"
#include "core/pix/Palette.h"
#include "core/pix/PixWriter.h"
#include "images/ImageConvert.h"
#include "images/PngExchange.h"
#include "support/Fixtures.h"
#include "support/PictureFiles.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using quill::test::patternFrame;
using quill::test::Run;
using quill::test::runCli;

namespace {

// The folder object is static, so it lasts until the process ends. The first call makes the game
// in it and later calls find the path there and only return it. Tests share this copy, so one that
// writes inside a game folder must make its own.
QString sampleGame()
{
    static QTemporaryDir folder;
    const QString game = folder.filePath(QStringLiteral("game"));
    if (!QFile::exists(game))
        runCli({QStringLiteral("make-sample"), game});
    return game;
}

Palette sampleDefaultPalette()
{
    return Palette::fromPaletteFile(test::readFileOrFail(sampleGame() + QStringLiteral("/data/reg/palettes/drrender.pal")),
                                    PaletteKind::Default);
}

// Frame 1's new pixels, each the lowest index of its colour in the sample
// game's default palette: what a match by colour gives back.
IndexedImage wantedOdd()
{
    // Colours may occur twice in the palette, and a match by colour can't tell such entries apart,
    // so each pixel is brought down to the first entry of its colour. If entries 5 and 9 were
    // equal, a pixel of 9 would become 5.
    const Palette palette = sampleDefaultPalette();
    IndexedImage image = test::patternImage(13, 7, 4);
    for (char& pixel : image.pixels) {
        // The search needs no upper bound: it ends at the pixel's own index at the latest. The
        // cast to unsigned char keeps indices from 128 up from turning negative where char is
        // signed.
        int k = 0;
        while (palette.colour(k) != palette.colour(static_cast<unsigned char>(pixel)))
            ++k;
        pixel = static_cast<char>(k);
    }
    return image;
}

// The picture as an editor saves it with its palette cut to the colours
// used, numbered from 0 in the order they first appear.
IndexedImage compactedOdd(QByteArray* table = nullptr)
{
    // Renumbers the pixels by first appearance: values 7, 7, 3 make the list 7, 3 and come out as
    // 0, 0, 1. The position in the list is the new index, so the list must keep its order.
    const IndexedImage wanted = wantedOdd();
    QList<int> used;
    IndexedImage compacted = wanted;
    for (char& pixel : compacted.pixels) {
        const int k = static_cast<unsigned char>(pixel);
        if (!used.contains(k))
            used.append(k);
        pixel = static_cast<char>(used.indexOf(k));
    }
    // Each entry takes four bytes, so colour k starts at byte 4 * k. Copying in the order of the
    // list makes entry i of the new table the colour of new index i. The entries are appended, so
    // the caller must pass an empty array.
    if (table) {
        const QByteArray game = sampleDefaultPalette().colourTable();
        for (int k : used)
            *table += game.mid(4 * k, 4);
    }
    return compacted;
}

// One picture in three encodings: indices into a palette cut to the used colours, indices into the
// game's full palette, and plain RGB with no indices at all.
enum class OddPicture { Compacted, GameColours, TrueColour };

QByteArray oddPicture(OddPicture kind)
{
    QByteArray table;
    // This call also fills the table, so it must come before the switch; only the Compacted case
    // uses the result.
    const IndexedImage compacted = compactedOdd(&table);
    switch (kind) {
    case OddPicture::Compacted: return test::indexedPng(compacted, 8, table);
    case OddPicture::GameColours: return encodeIndexedPng(wantedOdd(), sampleDefaultPalette().colourTable()).value();
    case OddPicture::TrueColour: break;
    }
    // Converting to RGB888 drops the palette before saving, so the BMP carries colours only. There
    // are then no indices that --keep-indices could keep.
    const QImage picture = toQImage(wantedOdd(), sampleDefaultPalette()).convertToFormat(QImage::Format_RGB888);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");
    return bmp;
}

// What frame 1 holds after the run: its old pixels, the game's indices for the picture's colours,
// or the picture's own numbers taken as they stand.
enum class OddAfter { Unchanged, Wanted, Compacted };

} // namespace

// QFETCH and addColumn pass these types through QVariant, which needs the declarations. The macro
// has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(OddPicture)
Q_DECLARE_METATYPE(OddAfter)

// import and import-set on the command line: which pictures are taken as
// they are, matched, or refused, by the colours the game's palette gives.
class TestCliImport : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds the private slots by name: initTestCase runs before the tests, and a slot
    // ending in _data supplies the rows for the test of the same name.
    void initTestCase();
    void importMatchesForeignColours();
    void importRefusals_data();
    void importRefusals();
    void importJudgesColours_data();
    void importJudgesColours();
    void importSetJudgesByTheGameTheFileLiesIn();
    void exportAllLeavesOutFramesWithoutPixels();

private:
    // The starting content of the PIX files for the import tests. Tests copy the list before
    // changing a frame, so it stays as initTestCase left it.
    QList<PixFrame> m_frames;
};

void TestCliImport::initTestCase()
{
    // Frame 1 is the target, and its 13 x 7 size is the one the imported pictures must have.
    // Frames 0 and 2 share a name, so the tests address the target by position, as #1.
    m_frames = {patternFrame("ROAD.PIX", 64, 32), patternFrame("Odd.Pix", 13, 7, 1), patternFrame("ROAD.PIX", 2, 2, 2)};
}

// A picture saved by another program in true colour: refused as it is, taken
// back exactly with --match when its colours are all in the palette.
void TestCliImport::importMatchesForeignColours()
{
    QTemporaryDir work;
    QVERIFY(runCli({QStringLiteral("make-sample"), work.filePath(QStringLiteral("game"))}).exitCode == 0);
    const QString game = work.filePath(QStringLiteral("game"));
    const QString pix = work.filePath(QStringLiteral("ROADS.PIX"));
    test::writeFileOrFail(pix, encodePix(m_frames));
    const QByteArray table = Palette::fromPaletteFile(test::readFileOrFail(game + QStringLiteral("/data/reg/palettes/drrender.pal")), PaletteKind::Default).colourTable();
    QImage picture(13, 7, QImage::Format_RGB888);
    const IndexedImage wanted = test::patternImage(13, 7, 4);
    // Every pixel is painted with a colour read from the palette itself, so a match by colour
    // can't need an approximation.
    const QList<QRgb> colours = toColourList(table);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x)
            picture.setPixel(x, y, colours[wanted.at(x, y)]);
    const QString bmp = work.filePath(QStringLiteral("true.bmp"));
    QVERIFY(picture.save(bmp, "BMP"));

    const QStringList import{QStringLiteral("import"), pix, QStringLiteral("#1"), bmp, QStringLiteral("--game"), game};
    // Without --match the true-colour picture must be refused, and the comparison of the whole
    // file shows that the refusal came before any change to it.
    QCOMPARE(runCli(import).exitCode, 1);
    QCOMPARE(test::readFileOrFail(pix), encodePix(m_frames));
    const Run matched = runCli(import + QStringList{QStringLiteral("--match")});
    QCOMPARE(matched.exitCode, 0);
    // 13 x 7 makes 91 pixels, so the exact count covers the whole picture.
    QCOMPARE(matched.out, QByteArray("91 pixels matched exactly, 0 approximated\n"));
    // Colours the palette holds twice come back as the lower index, which is
    // what the frame shows anyway; compare through the palette.
    const Run listed = runCli({QStringLiteral("export"), pix, QStringLiteral("#1"), work.filePath(QStringLiteral("back.bmp")),
                               QStringLiteral("--game"), game});
    QCOMPARE(listed.exitCode, 0);
    QImage back;
    QVERIFY(back.load(work.filePath(QStringLiteral("back.bmp"))));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x)
            QCOMPARE(back.pixel(x, y), colours[wanted.at(x, y)]);
}

// Each row breaks one condition only: a width of 12 against the frame's 13, bytes that are no
// picture, and a frame name that m_frames doesn't hold.
void TestCliImport::importRefusals_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QByteArray>("bmp");
    const QByteArray table = Palette::fromPaletteFile({}, PaletteKind::Default).colourTable();
    QTest::newRow("size differs from the frame") << "#1" << encodeBmp(test::patternImage(12, 7), table);
    QTest::newRow("not a BMP") << "#1" << QByteArray("not a picture at all");
    QTest::newRow("no such frame") << "NOPE.PIX" << encodeBmp(test::patternImage(13, 7), table);
}

void TestCliImport::importRefusals()
{
    QFETCH(QString, frame);
    QFETCH(QByteArray, bmp);
    QTemporaryDir work;
    const QString pix = work.filePath(QStringLiteral("ROADS.PIX"));
    test::writeFileOrFail(pix, encodePix(m_frames));
    test::writeFileOrFail(work.filePath(QStringLiteral("in.bmp")), bmp);
    const Run run = runCli({QStringLiteral("import"), pix, frame, work.filePath(QStringLiteral("in.bmp"))});
    QCOMPARE(run.exitCode, 1);
    // One newline means the refusal is a single line of text.
    QCOMPARE(run.err.count('\n'), 1);
    QCOMPARE(test::readFileOrFail(pix), encodePix(m_frames));
    // The folder must list just the two input files, so a refused import may leave no backup or
    // other extra file among them. Ignoring case in the sort puts in.bmp before ROADS.PIX.
    QCOMPARE(QDir(work.path()).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase), (QStringList{"in.bmp", "ROADS.PIX"}));
}

void TestCliImport::importJudgesColours_data()
{
    QTest::addColumn<OddPicture>("picture");
    QTest::addColumn<QStringList>("options"); // "@game" is the sample game, "@empty" a folder without palettes
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<OddAfter>("after");
    QTest::addColumn<QStringList>("told"); // what the one line of a refusal names
    const QStringList game{"--game", "@game"};
    // The compacted rows share one picture and differ only in options. Its numbers mean other
    // colours under the game's palette, so with a game named the user must choose between matching
    // and keeping them.
    QTest::newRow("compacted palette, game named: refused, naming both ways")
        << OddPicture::Compacted << game << 1 << OddAfter::Unchanged << QStringList{"--match", "--keep-indices"};
    QTest::newRow("compacted palette, --match: the frame's indices back")
        << OddPicture::Compacted << game + QStringList{"--match"} << 0 << OddAfter::Wanted << QStringList();
    QTest::newRow("compacted palette, --keep-indices: its values")
        << OddPicture::Compacted << game + QStringList{"--keep-indices"} << 0 << OddAfter::Compacted << QStringList();
    // With no palette to compare against, nothing contradicts the numbers, so they are taken
    // without an option.
    QTest::newRow("compacted palette, no game known: its values, as before")
        << OddPicture::Compacted << QStringList() << 0 << OddAfter::Compacted << QStringList();
    QTest::newRow("indexed PNG in the game's colours: kept")
        << OddPicture::GameColours << game << 0 << OddAfter::Wanted << QStringList();
    // Matching needs a palette to match against, so --match alone doesn't help here and the
    // message has to point to --game.
    QTest::newRow("true colour, no game known: refused, naming --game")
        << OddPicture::TrueColour << QStringList{"--match"} << 1 << OddAfter::Unchanged << QStringList{"--game"};
    QTest::newRow("true colour, --keep-indices: refused, naming --match")
        << OddPicture::TrueColour << game + QStringList{"--keep-indices"} << 1 << OddAfter::Unchanged << QStringList{"--match"};
    QTest::newRow("a game folder without palettes") << OddPicture::Compacted << QStringList{"--game", "@empty"} << 1
                                                    << OddAfter::Unchanged << QStringList{"palette"};
    // Contradicting options are a wrong call and give status 2, while a picture that is refused
    // gives 1.
    QTest::newRow("--match with --keep-indices") << OddPicture::Compacted << QStringList{"--match", "--keep-indices"} << 2
                                                 << OddAfter::Unchanged << QStringList{"--keep-indices"};
}

// A picture another editor saved: its values are not taken for the frame's
// indices when a known palette says they show other colours.
void TestCliImport::importJudgesColours()
{
    QFETCH(OddPicture, picture);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(OddAfter, after);
    QFETCH(QStringList, told);
    QTemporaryDir work;
    const QString pix = work.filePath(QStringLiteral("ROADS.PIX"));
    test::writeFileOrFail(pix, encodePix(m_frames));
    // The extension names no format, so the rows that succeed need the PNG to be recognised by its
    // content.
    const QString file = work.filePath(QStringLiteral("odd.picture"));
    test::writeFileOrFail(file, oddPicture(picture));
    QDir(work.path()).mkdir(QStringLiteral("empty"));
    // The placeholders are filled in here because the work folder exists only while its row runs,
    // after the data function has finished.
    for (QString& option : options) {
        if (option == QLatin1String("@game"))
            option = sampleGame();
        else if (option == QLatin1String("@empty"))
            option = work.filePath(QStringLiteral("empty"));
    }

    const Run run = runCli(QStringList{QStringLiteral("import"), pix, QStringLiteral("#1"), file} + options);
    QCOMPARE(run.exitCode, exitCode);
    for (const QString& word : told)
        QVERIFY2(run.err.contains(word.toUtf8()), run.err.constData());
    // Only a refusal with status 1 is held to one line; the usage error with status 2 is not.
    if (exitCode == 1)
        QCOMPARE(run.err.count('\n'), 1);
    // Only frame 1 may differ. Comparing the encoding of the whole list also catches a change to
    // its neighbours.
    QList<PixFrame> expected = m_frames;
    if (after != OddAfter::Unchanged)
        expected[1].image = after == OddAfter::Wanted ? wantedOdd() : compactedOdd();
    QCOMPARE(test::readFileOrFail(pix), encodePix(expected));
}

// A set exported from a game folder comes back judged by that game's
// palette, without --game and whatever game is stored.
void TestCliImport::importSetJudgesByTheGameTheFileLiesIn()
{
    QTemporaryDir work;
    // This test writes ROADS.PIX inside the game, so it makes its own instead of touching the
    // shared sample.
    const QString game = work.filePath(QStringLiteral("game"));
    QCOMPARE(runCli({QStringLiteral("make-sample"), game}).exitCode, 0);
    const QString pix = game + QStringLiteral("/data/pixelmap/ROADS.PIX");
    test::writeFileOrFail(pix, encodePix(m_frames));
    const QString set = work.filePath(QStringLiteral("set"));
    QDir().mkpath(set);
    QCOMPARE(runCli({QStringLiteral("export-set"), pix, set, QStringLiteral("--game"), game}).exitCode, 0);
    // Overwrites the exported picture of Odd.Pix with the compacted one, as if it had been edited
    // elsewhere. The pictures of the other two frames stay as exported.
    QByteArray table;
    const IndexedImage compacted = compactedOdd(&table);
    test::writeFileOrFail(set + QStringLiteral("/Odd.BMP"), test::paletteBmp(compacted, 8, table));

    // No --game is passed, so the palette that exposes the foreign numbers has to be found from
    // where the PIX file lies.
    const Run refused = runCli({QStringLiteral("import-set"), pix, set});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains("--match") && refused.err.contains("--keep-indices"), refused.err.constData());
    QCOMPARE(test::readFileOrFail(pix), encodePix(m_frames));
    const Run matched = runCli({QStringLiteral("import-set"), pix, set, QStringLiteral("--match")});
    QCOMPARE(matched.exitCode, 0);
    // The untouched pictures must give back their frames' exact indices even under --match; only
    // frame 1 takes the matched ones.
    QList<PixFrame> expected = m_frames;
    expected[1].image = wantedOdd();
    QCOMPARE(test::readFileOrFail(pix), encodePix(expected));
}

// A frame of width or height 0 has no picture any reader takes: export-all
// says so and writes none, and the set comes back with that frame as it was.
void TestCliImport::exportAllLeavesOutFramesWithoutPixels()
{
    QTemporaryDir work;
    const QString tree = work.filePath(QStringLiteral("tree"));
    QVERIFY(QDir().mkpath(tree));
    const QString pix = tree + QStringLiteral("/T.PIX");
    // Both frames have the same name, and only the first, of width 0, is without pixels.
    const QList<PixFrame> frames{patternFrame("ROAD.PIX", 0, 5), patternFrame("ROAD.PIX", 4, 2, 1)};
    test::writeFileOrFail(pix, encodePix(frames));
    const QString out = work.filePath(QStringLiteral("out"));
    const Run exported = runCli({QStringLiteral("export-all"), tree, out});
    QCOMPARE(exported.exitCode, 0);
    QVERIFY2(exported.out.contains("T.PIX: ROAD.PIX not exported: it has no pixels\n"), exported.out.constData());
    QStringList written = QDir(out + QStringLiteral("/T.PIX")).entryList(QDir::Files);
    written.sort();
    // The surviving picture is numbered as the second of its name even though the first has no
    // file. The sort goes by character code, so the capital R comes before the small m.
    QCOMPARE(written, (QStringList{"ROAD (2).BMP", "manifest.json"}));

    // Gives frame 1 other pixels after the export, so the import has something to undo. Frame 0
    // has no picture in the set and must come through unchanged.
    QList<PixFrame> changed = frames;
    changed[1] = patternFrame("ROAD.PIX", 4, 2, 7);
    test::writeFileOrFail(pix, encodePix(changed));
    const Run imported = runCli({QStringLiteral("import-set"), pix, out + QStringLiteral("/T.PIX")});
    QVERIFY2(imported.exitCode == 0, imported.err.constData());
    QCOMPARE(test::readFileOrFail(pix), encodePix(frames));
}

// The class with Q_OBJECT is defined in this source file, so the code moc generates for it is
// included here, after the class.
QTEST_MAIN(TestCliImport)
#include "tst_cliimport.moc"
