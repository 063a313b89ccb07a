/*
 * Runs the command line program as a separate process and checks whose colours its exported
 * pictures have. Two small game folders with different palettes are made once, and each row of the
 * table then writes or leaves out the configuration file that names the stored game. The pictures
 * are compared with encodeBmp under the palette expected, so a wrong choice of game shows as
 * different bytes. The configuration file itself must come through unchanged.
 */
#include "app/CliCopy.h"
#include "core/game/SampleGame.h"
#include "core/pix/BmpWriter.h"
#include "core/pix/Palette.h"
#include "core/pix/PixWriter.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using namespace quill::test;

namespace {

// Builds a configuration file that holds just the folder: two fixed bytes, the length of the path,
// a zero byte and the path. A path of 40 bytes gives 08 00 28 00 and then the text. The length has
// one byte, so the path may have at most 255.
QByteArray configNaming(const QString& dir)
{
    const QByteArray text = dir.toLocal8Bit();
    // The size is given because the text contains a zero byte, at which it would otherwise end.
    return QByteArray("\x08\x00", 2) + char(text.size()) + '\0' + text;
}

} // namespace

// quillmark-cli colours exports by the game stored for the windowed program
// when no --game is given. It runs from a copy in a folder of the test's own,
// whose QUILLMRK.CFG it then reads.
class TestCliStoredGame : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void palettesOfTheStoredGame_data();
    void palettesOfTheStoredGame();

private:
    int runCli(const QStringList& args);

    // Holds the copy of the program and the configuration file beside it. The games and the PIX
    // file are kept apart in m_work, so the program can reach them only by a path it is given.
    QTemporaryDir m_program;
    QTemporaryDir m_work;
    QString m_cli;
    QString m_pix;
    QList<PixFrame> m_frames;
};

void TestCliStoredGame::initTestCase()
{
    m_cli = copyCliInto(m_program.path());
    QVERIFY(QFileInfo(m_cli).isExecutable());
    m_frames = {patternFrame("ROAD.PIX", 8, 4), patternFrame("SIGN.PIX", 3, 5, 1)};
    m_pix = m_work.filePath(QStringLiteral("TEST.PIX"));
    writeFileOrFail(m_pix, encodePix(m_frames));
    for (const char* game : {"stored", "given"}) {
        const QString dir = m_work.filePath(QLatin1String(game));
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/data/reg/palettes")));
        // Two games that differ in their colours.
        QByteArray palette = samplePaletteFile(false);
        // Changes one byte, at offset 85, to the first letter of the folder's name: s (115) in one
        // game and g (103) in the other. That is enough to make the exported colour tables differ.
        palette[65 + 4 * 5] = game[0];
        writeFileOrFail(dir + QStringLiteral("/data/reg/palettes/drrender.pal"), palette);
    }
}

int TestCliStoredGame::runCli(const QStringList& args)
{
    QProcess process;
    process.start(m_cli, args);
    // A program that does not start, takes longer than a minute or crashes gives -1, which no
    // caller accepts as success.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

void TestCliStoredGame::palettesOfTheStoredGame_data()
{
    QTest::addColumn<QString>("stored");  // "" for no configuration file at all
    QTest::addColumn<QString>("option");  // the --game given, if any
    QTest::addColumn<QString>("colours"); // whose palette: stored, given, or grey

    QTest::newRow("no configuration: grey, and none is made") << "" << "" << "grey";
    QTest::newRow("the stored game, stored without its separator") << "stored" << "" << "stored";
    QTest::newRow("--game wins over the stored game") << "stored" << "given" << "given";
    // No folder called missing is made, but the configuration names it. The export still has to
    // succeed, only in grey.
    QTest::newRow("a stored game without palettes: grey") << "missing" << "" << "grey";
}

void TestCliStoredGame::palettesOfTheStoredGame()
{
    QFETCH(QString, stored);
    QFETCH(QString, option);
    QFETCH(QString, colours);
    const QString config = QFileInfo(m_cli).dir().filePath(QStringLiteral("QUILLMRK.CFG"));
    // The program folder is shared by all rows, so the file of the row before has to go first.
    QFile::remove(config);
    if (!stored.isEmpty())
        writeFileOrFail(config, configNaming(m_work.filePath(stored)));
    QTemporaryDir out;
    QStringList extra;
    if (!option.isEmpty())
        extra << QStringLiteral("--game") << m_work.filePath(option);

    // Frames are counted from 0 on the command line, so #1 is SIGN.PIX, the second frame. One run
    // exports a single frame and the next the whole set, as both commands have to choose the same
    // colours.
    QCOMPARE(runCli(QStringList{"export", m_pix, "#1", out.filePath(QStringLiteral("one.bmp"))} + extra), 0);
    QCOMPARE(runCli(QStringList{"export-set", m_pix, out.path()} + extra), 0);

    // In the grey rows no palette file is read, and the table expected is the one made from no
    // bytes at all.
    const QByteArray palette = colours == QLatin1String("grey")
                                   ? QByteArray()
                                   : readFileOrFail(m_work.filePath(colours) + QStringLiteral("/data/reg/palettes/drrender.pal"));
    const QByteArray table = Palette::fromPaletteFile(palette, PaletteKind::Default).colourTable();
    QCOMPARE(readFileOrFail(out.filePath(QStringLiteral("one.bmp"))), encodeBmp(m_frames[1].image, table));
    QCOMPARE(readFileOrFail(out.filePath(QStringLiteral("ROAD.BMP"))), encodeBmp(m_frames[0].image, table));
    // Exporting only reads the configuration: it makes none where there was none, and the check
    // below shows that an existing one keeps its bytes, even when --game named another folder.
    QCOMPARE(QFile::exists(config), !stored.isEmpty());
    if (!stored.isEmpty())
        QCOMPARE(readFileOrFail(config), configNaming(m_work.filePath(stored)));
}

QTEST_GUILESS_MAIN(TestCliStoredGame)
#include "tst_clistoredgame.moc"
