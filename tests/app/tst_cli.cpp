#include "images/ImageConvert.h"
#include "core/pix/BmpWriter.h"
#include "core/pix/Palette.h"
#include "core/pix/PixWriter.h"
#include "images/PngExchange.h"
#include "support/Fixtures.h"
#include "support/PictureFiles.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using quill::test::patternFrame;

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// A copy of the program in a folder of its own, so a configuration stored
// beside the built program (naming a game whose palettes would colour the
// exports) cannot change what the tests see.
QString hermeticCli()
{
    static QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("quillmark-cli"));
    if (!QFile::exists(copy)) {
        QFile::copy(QStringLiteral(QUILLMARK_CLI_PATH), copy);
        QFile::setPermissions(copy, QFile::permissions(QStringLiteral(QUILLMARK_CLI_PATH)));
    }
    return copy;
}

Run runCli(const QStringList& args)
{
    QProcess process;
    process.start(hermeticCli(), args);
    Run run;
    if (!process.waitForFinished(60000))
        return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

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
    const Palette palette = sampleDefaultPalette();
    IndexedImage image = test::patternImage(13, 7, 4);
    for (char& pixel : image.pixels) {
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
    const IndexedImage wanted = wantedOdd();
    QList<int> used;
    IndexedImage compacted = wanted;
    for (char& pixel : compacted.pixels) {
        const int k = static_cast<unsigned char>(pixel);
        if (!used.contains(k))
            used.append(k);
        pixel = static_cast<char>(used.indexOf(k));
    }
    if (table) {
        const QByteArray game = sampleDefaultPalette().colourTable();
        for (int k : used)
            *table += game.mid(4 * k, 4);
    }
    return compacted;
}

enum class OddPicture { Compacted, GameColours, TrueColour };

QByteArray oddPicture(OddPicture kind)
{
    QByteArray table;
    const IndexedImage compacted = compactedOdd(&table);
    switch (kind) {
    case OddPicture::Compacted: return test::indexedPng(compacted, 8, table);
    case OddPicture::GameColours: return encodeIndexedPng(wantedOdd(), sampleDefaultPalette().colourTable()).value();
    case OddPicture::TrueColour: break;
    }
    const QImage picture = toQImage(wantedOdd(), sampleDefaultPalette()).convertToFormat(QImage::Format_RGB888);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");
    return bmp;
}

enum class OddAfter { Unchanged, Wanted, Compacted };

} // namespace

Q_DECLARE_METATYPE(OddPicture)
Q_DECLARE_METATYPE(OddAfter)

class TestCli : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void listsFrames();
    void listOfDamagedFilePrintsThenFails();
    void exportsOneFrame_data();
    void exportsOneFrame();
    void exportUsesTheGamePalette();
    void exportSetWritesEveryFrame();
    void failuresAndUsage_data();
    void failuresAndUsage();
    void importAndRestore();
    void importMatchesForeignColours();
    void importRefusals_data();
    void importRefusals();
    void importJudgesColours_data();
    void importJudgesColours();
    void importSetJudgesByTheGameTheFileLiesIn();
    void versionAndHelp();
    void sampleGameHasWhatUsersNeed();

private:
    QTemporaryDir m_dir;
    QString m_pix;
    QList<PixFrame> m_frames;
};

void TestCli::initTestCase()
{
    m_frames = {patternFrame("ROAD.PIX", 64, 32), patternFrame("Odd.Pix", 13, 7, 1), patternFrame("ROAD.PIX", 2, 2, 2)};
    m_pix = m_dir.filePath(QStringLiteral("TEST.PIX"));
    test::writeFileOrFail(m_pix, encodePix(m_frames));
}

void TestCli::listsFrames()
{
    const Run run = runCli({QStringLiteral("list"), m_pix});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray("0\tROAD.PIX\t64x32\n1\tOdd.Pix\t13x7\n2\tROAD.PIX\t2x2\n"));
    QCOMPARE(run.err, QByteArray());
}

void TestCli::listOfDamagedFilePrintsThenFails()
{
    QByteArray pix = encodePix(m_frames);
    pix[25 + 27 + 8 + 64 * 32 + 17] = '\x80';
    const QString path = m_dir.filePath(QStringLiteral("DAMAGED.PIX"));
    test::writeFileOrFail(path, pix);
    const Run run = runCli({QStringLiteral("list"), path});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QByteArray("0\tROAD.PIX\t64x32\n"));
    QCOMPARE(run.err.count('\n'), 1);
}

void TestCli::exportsOneFrame_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("target");   // relative to a fresh folder; "" means the folder itself
    QTest::addColumn<QString>("written");
    QTest::addColumn<int>("index");
    QTest::newRow("by name into a folder, default name") << "Odd.Pix" << "" << "Odd.bmp" << 1;
    QTest::newRow("by number to a file") << "#2" << "second.bmp" << "second.bmp" << 2;
    QTest::newRow("a name picks the first of its kind") << "ROAD.PIX" << "" << "ROAD.BMP" << 0;
    QTest::newRow("file name kept without extension") << "#0" << "picture" << "picture" << 0;
}

void TestCli::exportsOneFrame()
{
    QFETCH(QString, frame);
    QFETCH(QString, target);
    QFETCH(QString, written);
    QFETCH(int, index);
    QTemporaryDir out;
    const Run run = runCli({QStringLiteral("export"), m_pix, frame, target.isEmpty() ? out.path() : out.filePath(target)});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{written});
    QCOMPARE(test::readFileOrFail(out.filePath(written)), encodeBmp(m_frames[index].image, buildColourTable({}, 0, PaletteKind::Default)));
}

void TestCli::exportUsesTheGamePalette()
{
    QTemporaryDir game;
    QVERIFY(runCli({QStringLiteral("make-sample"), game.path()}).exitCode == 0);
    const QByteArray menuFile = test::readFileOrFail(game.filePath(QStringLiteral("data/reg/palettes/draceflc.pal")));
    QTemporaryDir out;
    const Run run = runCli({QStringLiteral("export"), m_pix, QStringLiteral("#1"), out.filePath(QStringLiteral("x.bmp")),
                            QStringLiteral("--game"), game.path(), QStringLiteral("--menu"), QStringLiteral("--gamma"), QStringLiteral("20")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(test::readFileOrFail(out.filePath(QStringLiteral("x.bmp"))), encodeBmp(m_frames[1].image, buildColourTable(menuFile, 20, PaletteKind::Menu)));
}

void TestCli::exportSetWritesEveryFrame()
{
    QTemporaryDir out;
    const Run run = runCli({QStringLiteral("export-set"), m_pix, out.path()});
    QCOMPARE(run.exitCode, 0);
    QStringList files = QDir(out.path()).entryList(QDir::Files);
    QCOMPARE(files, (QStringList{"Odd.BMP", "ROAD (2).BMP", "ROAD.BMP"}));
    QCOMPARE(test::readFileOrFail(out.filePath(QStringLiteral("ROAD (2).BMP"))), encodeBmp(m_frames[2].image, buildColourTable({}, 0, PaletteKind::Default)));
}

void TestCli::failuresAndUsage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("no command") << QStringList{} << 2;
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << 2;
    QTest::newRow("too few operands") << QStringList{"export", "TEST.PIX"} << 2;
    QTest::newRow("gamma out of range") << QStringList{"export-set", "TEST.PIX", ".", "--gamma", "51"} << 2;
    QTest::newRow("gamma not a number") << QStringList{"export-set", "TEST.PIX", ".", "--gamma", "x"} << 2;
    QTest::newRow("unknown option") << QStringList{"list", "TEST.PIX", "--fast"} << 2;
    QTest::newRow("missing file") << QStringList{"list", "NOPE.PIX"} << 1;
    QTest::newRow("no such frame name") << QStringList{"export", "TEST.PIX", "NOPE.PIX", "."} << 1;
    QTest::newRow("frame number past the end") << QStringList{"export", "TEST.PIX", "#3", "."} << 1;
    QTest::newRow("export-set into a missing folder") << QStringList{"export-set", "TEST.PIX", "missing-folder"} << 1;
    QTest::newRow("not a PIX file") << QStringList{"list", "NOTPIX.BIN"} << 1;
}

void TestCli::failuresAndUsage()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    test::writeFileOrFail(m_dir.filePath(QStringLiteral("NOTPIX.BIN")), "hello");
    for (QString& arg : args) {
        if (arg.endsWith(QLatin1String(".PIX")) || arg.endsWith(QLatin1String(".BIN")) || arg == QLatin1String("missing-folder"))
            arg = m_dir.filePath(arg);
    }
    const QStringList before = QDir(m_dir.path()).entryList(QDir::Files);
    const Run run = runCli(args);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY(!run.err.isEmpty());
    QVERIFY(run.err.startsWith("quillmark-cli: "));
    if (exitCode == 1)
        QCOMPARE(run.err.count('\n'), 1);
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), before);
}

void TestCli::importAndRestore()
{
    QTemporaryDir work;
    const QString pix = work.filePath(QStringLiteral("ROADS.PIX"));
    const QByteArray original = encodePix(m_frames);
    test::writeFileOrFail(pix, original);
    const QString bmp = work.filePath(QStringLiteral("new.bmp"));
    test::writeFileOrFail(bmp, encodeBmp(test::patternImage(2, 2, 7), buildColourTable({}, 0, PaletteKind::Default)));

    QCOMPARE(runCli({QStringLiteral("import"), pix, QStringLiteral("#2"), bmp}).exitCode, 0);
    QList<PixFrame> expected = m_frames;
    expected[2].image = test::patternImage(2, 2, 7);
    QCOMPARE(test::readFileOrFail(pix), encodePix(expected));
    QCOMPARE(test::readFileOrFail(work.filePath(QStringLiteral("ROADS.BAK"))), original);

    QCOMPARE(runCli({QStringLiteral("restore"), pix}).exitCode, 0);
    QCOMPARE(test::readFileOrFail(pix), original);
    QVERIFY(!QFile::exists(work.filePath(QStringLiteral("ROADS.BAK"))));
    const Run again = runCli({QStringLiteral("restore"), pix});
    QCOMPARE(again.exitCode, 1);
    QCOMPARE(again.err.count('\n'), 1);
}

// A picture saved by another program in true colour: refused as it is, taken
// back exactly with --match when its colours are all in the palette.
void TestCli::importMatchesForeignColours()
{
    QTemporaryDir work;
    QVERIFY(runCli({QStringLiteral("make-sample"), work.filePath(QStringLiteral("game"))}).exitCode == 0);
    const QString game = work.filePath(QStringLiteral("game"));
    const QString pix = work.filePath(QStringLiteral("ROADS.PIX"));
    test::writeFileOrFail(pix, encodePix(m_frames));
    const QByteArray table = buildColourTable(test::readFileOrFail(game + QStringLiteral("/data/reg/palettes/drrender.pal")), 0,
                                              PaletteKind::Default);
    QImage picture(13, 7, QImage::Format_RGB888);
    const IndexedImage wanted = test::patternImage(13, 7, 4);
    const QList<QRgb> colours = toColourList(table);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x)
            picture.setPixel(x, y, colours[wanted.at(x, y)]);
    const QString bmp = work.filePath(QStringLiteral("true.bmp"));
    QVERIFY(picture.save(bmp, "BMP"));

    const QStringList import{QStringLiteral("import"), pix, QStringLiteral("#1"), bmp, QStringLiteral("--game"), game};
    QCOMPARE(runCli(import).exitCode, 1);
    QCOMPARE(test::readFileOrFail(pix), encodePix(m_frames));
    const Run matched = runCli(import + QStringList{QStringLiteral("--match")});
    QCOMPARE(matched.exitCode, 0);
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

void TestCli::importRefusals_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QByteArray>("bmp");
    const QByteArray table = buildColourTable({}, 0, PaletteKind::Default);
    QTest::newRow("size differs from the frame") << "#1" << encodeBmp(test::patternImage(12, 7), table);
    QTest::newRow("not a BMP") << "#1" << QByteArray("not a picture at all");
    QTest::newRow("no such frame") << "NOPE.PIX" << encodeBmp(test::patternImage(13, 7), table);
}

void TestCli::importRefusals()
{
    QFETCH(QString, frame);
    QFETCH(QByteArray, bmp);
    QTemporaryDir work;
    const QString pix = work.filePath(QStringLiteral("ROADS.PIX"));
    test::writeFileOrFail(pix, encodePix(m_frames));
    test::writeFileOrFail(work.filePath(QStringLiteral("in.bmp")), bmp);
    const Run run = runCli({QStringLiteral("import"), pix, frame, work.filePath(QStringLiteral("in.bmp"))});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err.count('\n'), 1);
    QCOMPARE(test::readFileOrFail(pix), encodePix(m_frames));
    QCOMPARE(QDir(work.path()).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase), (QStringList{"in.bmp", "ROADS.PIX"}));
}

void TestCli::importJudgesColours_data()
{
    QTest::addColumn<OddPicture>("picture");
    QTest::addColumn<QStringList>("options"); // "@game" is the sample game, "@empty" a folder without palettes
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<OddAfter>("after");
    QTest::addColumn<QStringList>("told"); // what the one line of a refusal names
    const QStringList game{"--game", "@game"};
    QTest::newRow("compacted palette, game named: refused, naming both ways")
        << OddPicture::Compacted << game << 1 << OddAfter::Unchanged << QStringList{"--match", "--keep-indices"};
    QTest::newRow("compacted palette, --match: the frame's indices back")
        << OddPicture::Compacted << game + QStringList{"--match"} << 0 << OddAfter::Wanted << QStringList();
    QTest::newRow("compacted palette, --keep-indices: its values")
        << OddPicture::Compacted << game + QStringList{"--keep-indices"} << 0 << OddAfter::Compacted << QStringList();
    QTest::newRow("compacted palette, no game known: its values, as before")
        << OddPicture::Compacted << QStringList() << 0 << OddAfter::Compacted << QStringList();
    QTest::newRow("indexed PNG in the game's colours: kept")
        << OddPicture::GameColours << game << 0 << OddAfter::Wanted << QStringList();
    QTest::newRow("true colour, no game known: refused, naming --game")
        << OddPicture::TrueColour << QStringList{"--match"} << 1 << OddAfter::Unchanged << QStringList{"--game"};
    QTest::newRow("true colour, --keep-indices: refused, naming --match")
        << OddPicture::TrueColour << game + QStringList{"--keep-indices"} << 1 << OddAfter::Unchanged << QStringList{"--match"};
    QTest::newRow("a game folder without palettes") << OddPicture::Compacted << QStringList{"--game", "@empty"} << 1
                                                    << OddAfter::Unchanged << QStringList{"palette"};
    QTest::newRow("--match with --keep-indices") << OddPicture::Compacted << QStringList{"--match", "--keep-indices"} << 2
                                                 << OddAfter::Unchanged << QStringList{"--keep-indices"};
}

// A picture another editor saved: its values are not taken for the frame's
// indices when a known palette says they show other colours.
void TestCli::importJudgesColours()
{
    QFETCH(OddPicture, picture);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(OddAfter, after);
    QFETCH(QStringList, told);
    QTemporaryDir work;
    const QString pix = work.filePath(QStringLiteral("ROADS.PIX"));
    test::writeFileOrFail(pix, encodePix(m_frames));
    const QString file = work.filePath(QStringLiteral("odd.picture"));
    test::writeFileOrFail(file, oddPicture(picture));
    QDir(work.path()).mkdir(QStringLiteral("empty"));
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
    if (exitCode == 1)
        QCOMPARE(run.err.count('\n'), 1);
    QList<PixFrame> expected = m_frames;
    if (after != OddAfter::Unchanged)
        expected[1].image = after == OddAfter::Wanted ? wantedOdd() : compactedOdd();
    QCOMPARE(test::readFileOrFail(pix), encodePix(expected));
}

// A set exported from a game folder comes back judged by that game's
// palette, without --game and whatever game is stored.
void TestCli::importSetJudgesByTheGameTheFileLiesIn()
{
    QTemporaryDir work;
    const QString game = work.filePath(QStringLiteral("game"));
    QCOMPARE(runCli({QStringLiteral("make-sample"), game}).exitCode, 0);
    const QString pix = game + QStringLiteral("/data/pixelmap/ROADS.PIX");
    test::writeFileOrFail(pix, encodePix(m_frames));
    const QString set = work.filePath(QStringLiteral("set"));
    QDir().mkpath(set);
    QCOMPARE(runCli({QStringLiteral("export-set"), pix, set, QStringLiteral("--game"), game}).exitCode, 0);
    QByteArray table;
    const IndexedImage compacted = compactedOdd(&table);
    test::writeFileOrFail(set + QStringLiteral("/Odd.BMP"), test::paletteBmp(compacted, 8, table));

    const Run refused = runCli({QStringLiteral("import-set"), pix, set});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains("--match") && refused.err.contains("--keep-indices"), refused.err.constData());
    QCOMPARE(test::readFileOrFail(pix), encodePix(m_frames));
    const Run matched = runCli({QStringLiteral("import-set"), pix, set, QStringLiteral("--match")});
    QCOMPARE(matched.exitCode, 0);
    QList<PixFrame> expected = m_frames;
    expected[1].image = wantedOdd();
    QCOMPARE(test::readFileOrFail(pix), encodePix(expected));
}

void TestCli::versionAndHelp()
{
    const Run version = runCli({QStringLiteral("--version")});
    QCOMPARE(version.exitCode, 0);
    QCOMPARE(version.out, QByteArray("quillmark-cli Public Beta #3\n"));
    const Run help = runCli({QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    for (const char* command : {"list", "export", "export-set", "import", "restore", "make-sample", "set-game", "--game", "--menu", "--gamma",
                                "--match", "--dither", "--keep-indices"})
        QVERIFY2(help.out.contains(command), command);
}

void TestCli::sampleGameHasWhatUsersNeed()
{
    QTemporaryDir game;
    QCOMPARE(runCli({QStringLiteral("make-sample"), game.path()}).exitCode, 0);
    QVERIFY(QFile::exists(game.filePath(QStringLiteral("CARMA.EXE"))));
    QCOMPARE(QFileInfo(game.filePath(QStringLiteral("data/reg/palettes/drrender.pal"))).size(), 65 + 1024);
    QVERIFY(test::readFileOrFail(game.filePath(QStringLiteral("data/reg/palettes/drrender.pal"))) !=
            test::readFileOrFail(game.filePath(QStringLiteral("data/reg/palettes/draceflc.pal"))));

    const QString pixelmap = game.filePath(QStringLiteral("data/pixelmap/"));
    const Run textures = runCli({QStringLiteral("list"), pixelmap + QStringLiteral("TEXTURES.PIX")});
    QCOMPARE(textures.exitCode, 0);
    const QList<QByteArray> lines = textures.out.trimmed().split('\n');
    QVERIFY(lines.size() >= 8);
    QSet<QByteArray> sizes;
    bool oddWidth = false;
    for (const QByteArray& line : lines) {
        const QByteArray size = line.split('\t').value(2);
        sizes.insert(size);
        oddWidth = oddWidth || size.split('x').value(0).toInt() % 2 == 1;
    }
    QVERIFY(sizes.size() >= 4);
    QVERIFY(oddWidth);

    const Run showcase = runCli({QStringLiteral("list"), pixelmap + QStringLiteral("SHOWCASE.PIX")});
    QCOMPARE(showcase.out, QByteArray("0\tSHOWCASE.PIX\t320x200\n"));
    const Run icons = runCli({QStringLiteral("list"), pixelmap + QStringLiteral("ICONS.PIX")});
    QCOMPARE(icons.exitCode, 0);
    QCOMPARE(icons.out.count('\n'), 200);
}

QTEST_MAIN(TestCli)
#include "tst_cli.moc"
