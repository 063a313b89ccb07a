/*
 * Runs the built command line program as a separate process and checks what its user gets: exit
 * code, output, error text and files. Qt Test calls initTestCase first, and the TEST.PIX it writes
 * is shared by the later cases, so none of them may change it; the import case works on a file of
 * its own. Expected files are made in this process by the library's own encoders and compared byte
 * for byte. The cases hold the program to exit code 0 for success, 1 for a job that failed and 2
 * for wrong usage.
 */
#include "core/pix/BmpWriter.h"
#include "core/pix/Palette.h"
#include "core/pix/PixWriter.h"
#include "CliProcess.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using quill::test::patternFrame;
using quill::test::Run;
using quill::test::runCli;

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
    void versionAndHelp();
    void sampleGameHasWhatUsersNeed();

private:
    QTemporaryDir m_dir;
    QString m_pix;
    QList<PixFrame> m_frames;
};

void TestCli::initTestCase()
{
    // Frames 0 and 2 share a name on purpose: looking up by name must pick the first, and
    // exporting the set must keep both. The middle one has an odd width and a mixed-case name.
    m_frames = {patternFrame("ROAD.PIX", 64, 32), patternFrame("Odd.Pix", 13, 7, 1), patternFrame("ROAD.PIX", 2, 2, 2)};
    m_pix = m_dir.filePath(QStringLiteral("TEST.PIX"));
    test::writeFileOrFail(m_pix, encodePix(m_frames));
}

void TestCli::listsFrames()
{
    const Run run = runCli({QStringLiteral("list"), m_pix});
    QCOMPARE(run.exitCode, 0);
    // One line a frame: number, name and size, parted by tabs. sampleGameHasWhatUsersNeed splits
    // its lines by the same layout.
    QCOMPARE(run.out, QByteArray("0\tROAD.PIX\t64x32\n1\tOdd.Pix\t13x7\n2\tROAD.PIX\t2x2\n"));
    QCOMPARE(run.err, QByteArray());
}

void TestCli::listOfDamagedFilePrintsThenFails()
{
    QByteArray pix = encodePix(m_frames);
    // The offset comes to 2125, beyond the 64 * 32 = 2048 pixels of frame 0, so that frame can
    // still be listed before the damage is met.
    pix[25 + 27 + 8 + 64 * 32 + 17] = '\x80';
    const QString path = m_dir.filePath(QStringLiteral("DAMAGED.PIX"));
    test::writeFileOrFail(path, pix);
    const Run run = runCli({QStringLiteral("list"), path});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QByteArray("0\tROAD.PIX\t64x32\n"));
    // One line break means the failure is told in a single line.
    QCOMPARE(run.err.count('\n'), 1);
}

void TestCli::exportsOneFrame_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("target");   // relative to a fresh folder; "" means the folder itself
    QTest::addColumn<QString>("written");
    QTest::addColumn<int>("index");
    // The default names expected here follow the case of the frame's extension: Odd.Pix gives
    // Odd.bmp, ROAD.PIX gives ROAD.BMP.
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
    // The folder is new for each row, so this also shows that nothing else was written beside the
    // picture.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{written});
    // The run named no game, so the expected colours come from an empty palette file at gamma 0.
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
    // Game, menu palette and gamma must all have reached the export for the bytes to agree.
    // sampleGameHasWhatUsersNeed checks that the sample's two palette files differ, without which
    // a mix-up of them could go unseen here.
    QCOMPARE(test::readFileOrFail(out.filePath(QStringLiteral("x.bmp"))), encodeBmp(m_frames[1].image, buildColourTable(menuFile, 20, PaletteKind::Menu)));
}

void TestCli::exportSetWritesEveryFrame()
{
    // A folder that is not there yet is made, as export-all makes its own.
    QTemporaryDir parent;
    const QDir out(parent.filePath(QStringLiteral("textures/set")));
    const Run run = runCli({QStringLiteral("export-set"), m_pix, out.path()});
    QCOMPARE(run.exitCode, 0);
    QStringList files = out.entryList(QDir::Files);
    // The second ROAD.PIX gets a number instead of replacing the first. It is listed ahead of
    // ROAD.BMP because a space sorts before a full stop.
    QCOMPARE(files, (QStringList{"Odd.BMP", "ROAD (2).BMP", "ROAD.BMP"}));
    QCOMPARE(test::readFileOrFail(out.filePath(QStringLiteral("ROAD (2).BMP"))), encodeBmp(m_frames[2].image, buildColourTable({}, 0, PaletteKind::Default)));
}

void TestCli::failuresAndUsage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    // Names ending in .PIX or .BIN are turned into paths in the shared folder by the test itself;
    // "." and the rest go to the program as written.
    QTest::newRow("no command") << QStringList{} << 2;
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << 2;
    QTest::newRow("too few operands") << QStringList{"export", "TEST.PIX"} << 2;
    QTest::newRow("gamma out of range") << QStringList{"export-set", "TEST.PIX", ".", "--gamma", "51"} << 2;
    QTest::newRow("gamma not a number") << QStringList{"export-set", "TEST.PIX", ".", "--gamma", "x"} << 2;
    QTest::newRow("unknown option") << QStringList{"list", "TEST.PIX", "--fast"} << 2;
    QTest::newRow("missing file") << QStringList{"list", "NOPE.PIX"} << 1;
    QTest::newRow("no such frame name") << QStringList{"export", "TEST.PIX", "NOPE.PIX", "."} << 1;
    // Numbers count from 0, so three frames end at #2 and #3 is the first one past the end.
    QTest::newRow("frame number past the end") << QStringList{"export", "TEST.PIX", "#3", "."} << 1;
    QTest::newRow("export-set onto a file") << QStringList{"export-set", "TEST.PIX", "NOTPIX.BIN"} << 1;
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
    // Taken after NOTPIX.BIN is written, so that the test's own file does not count as a change.
    // Only names are compared, which catches files added or removed.
    const QStringList before = QDir(m_dir.path()).entryList(QDir::Files);
    const Run run = runCli(args);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY(!run.err.isEmpty());
    QVERIFY(run.err.startsWith("quillmark-cli: "));
    // Only failed jobs are held to a single line; usage errors may say more.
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
    // The picture has the size of frame 2, 2x2, and the colour table of a run without a game, so
    // its indices are expected in the file unchanged.
    test::writeFileOrFail(bmp, encodeBmp(test::patternImage(2, 2, 7), buildColourTable({}, 0, PaletteKind::Default)));

    QCOMPARE(runCli({QStringLiteral("import"), pix, QStringLiteral("#2"), bmp}).exitCode, 0);
    QList<PixFrame> expected = m_frames;
    expected[2].image = test::patternImage(2, 2, 7);
    // Comparing the whole file shows that frames 0 and 1 came through the rewrite untouched.
    QCOMPARE(test::readFileOrFail(pix), encodePix(expected));
    // The backup stands beside the file with .BAK in place of .PIX, and holds the bytes from
    // before the import.
    QCOMPARE(test::readFileOrFail(work.filePath(QStringLiteral("ROADS.BAK"))), original);

    QCOMPARE(runCli({QStringLiteral("restore"), pix}).exitCode, 0);
    QCOMPARE(test::readFileOrFail(pix), original);
    QVERIFY(!QFile::exists(work.filePath(QStringLiteral("ROADS.BAK"))));
    // The first restore used the backup up, so a second has nothing to go back to and must fail.
    const Run again = runCli({QStringLiteral("restore"), pix});
    QCOMPARE(again.exitCode, 1);
    QCOMPARE(again.err.count('\n'), 1);
}

void TestCli::versionAndHelp()
{
    const Run version = runCli({QStringLiteral("--version")});
    QCOMPARE(version.exitCode, 0);
    QVERIFY2(version.out.startsWith("quillmark-cli Public Beta #3\nLicence GPLv3+: GNU GPL version 3 or later"), version.out.constData());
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
    // Trimming drops the last line break, which would otherwise add an empty line to the count.
    const QList<QByteArray> lines = textures.out.trimmed().split('\n');
    QVERIFY(lines.size() >= 8);
    // A set keeps each size once, so its count below is of different sizes, not of frames.
    QSet<QByteArray> sizes;
    bool oddWidth = false;
    for (const QByteArray& line : lines) {
        const QByteArray size = line.split('\t').value(2);
        sizes.insert(size);
        // From "13x7" this takes 13, and 13 % 2 is 1; one such frame is enough. A line without a
        // size gives 0, which is not odd.
        oddWidth = oddWidth || size.split('x').value(0).toInt() % 2 == 1;
    }
    QVERIFY(sizes.size() >= 4);
    QVERIFY(oddWidth);

    const Run showcase = runCli({QStringLiteral("list"), pixelmap + QStringLiteral("SHOWCASE.PIX")});
    QCOMPARE(showcase.out, QByteArray("0\tSHOWCASE.PIX\t320x200\n"));
    const Run icons = runCli({QStringLiteral("list"), pixelmap + QStringLiteral("ICONS.PIX")});
    QCOMPARE(icons.exitCode, 0);
    // Each frame ends its line with a break, so 200 breaks are 200 frames.
    QCOMPARE(icons.out.count('\n'), 200);
}

QTEST_MAIN(TestCli)
#include "tst_cli.moc"
