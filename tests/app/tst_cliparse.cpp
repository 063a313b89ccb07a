/*
 * Checks the command line itself rather than the pictures: which calls are rejected, what each
 * command's help says, which spellings mean the same call, and how list prints frames as text and
 * as JSON. initTestCase writes one small PIX file and one matching picture into a folder the tests
 * share, and the rows refer to them by placeholders that are replaced before the program is run.
 * The listing tests write their own files from frames whose names hold tabs, line breaks,
 * backslashes and bytes outside ASCII.
 */
#include "CliProcess.h"
#include "core/pix/BmpWriter.h"
#include "core/pix/Palette.h"
#include "core/pix/PixLayout.h"
#include "core/pix/PixWriter.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using quill::test::patternFrame;
using quill::test::readFileOrFail;
using quill::test::Run;
using quill::test::runCli;
using quill::test::writeFileOrFail;

namespace {

// Names that break a line-per-frame listing unless escaped.
const QList<PixFrame> kAwkwardFrames = {
    patternFrame("PLAIN.PIX", 4, 2),         patternFrame("TAB\tNAME", 3, 3, 1),  patternFrame("LINE\nBREAK", 2, 5, 2),
    patternFrame("BACK\\SLASH", 1, 1, 3),    patternFrame("CTRL\x01\x7f", 2, 2, 4), patternFrame("HIGH\xe9", 3, 1, 5),
};

} // namespace

// The command line's conventions: each command's parser, help, and list's
// one frame per line.
class TestCliParse : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void usageErrors_data();
    void usageErrors();
    void helpSpeaksOfTheCommandsOwnOptions_data();
    void helpSpeaksOfTheCommandsOwnOptions();
    void spellingsOfOneCall_data();
    void spellingsOfOneCall();
    void everyCommandHasItsHelp();
    void listEscapesNames();
    void listJsonIsTheIndex();
    void listJsonOfADamagedFileIsStillJson();

private:
    QTemporaryDir m_dir;
    // The shared two-frame file. The tests only read or copy it, and usageErrors compares it with
    // a fresh encoding after every row.
    QString m_pix;
};

void TestCliParse::initTestCase()
{
    m_pix = m_dir.filePath(QStringLiteral("FILE.PIX"));
    writeFileOrFail(m_pix, encodePix({patternFrame("ROAD.PIX", 6, 4), patternFrame("SKY.PIX", 3, 2, 1)}));
    // The picture has the size of frame 0, 6 x 4, so a usage row that imports it can't fail
    // because of the size instead of its options.
    writeFileOrFail(m_dir.filePath(QStringLiteral("pic.bmp")), encodeBmp(test::patternImage(6, 4), buildColourTable({}, 0, PaletteKind::Default)));
}

void TestCliParse::usageErrors_data()
{
    QTest::addColumn<QStringList>("args"); // "@pix" a PIX file, "@pic" a picture of its first frame's size, "@dir" a folder
    QTest::addColumn<QByteArray>("told");  // what the message names
    // Many rows use an option that exists, but for another command; it must be rejected because
    // each command has its own set.
    QTest::newRow("list: an option of another command") << QStringList{"list", "@pix", "--png"} << QByteArray("png");
    QTest::newRow("export: an import option") << QStringList{"export", "@pix", "#0", "@dir", "--match"} << QByteArray("match");
    QTest::newRow("export-set: an export-only option") << QStringList{"export-set", "@pix", "@dir", "--alpha"} << QByteArray("alpha");
    QTest::newRow("import: add's --at") << QStringList{"import", "@pix", "#0", "@pic", "--at", "1"} << QByteArray("at");
    QTest::newRow("add: import's --resize") << QStringList{"add", "@pix", "NEW.PIX", "@pic", "--resize"} << QByteArray("resize");
    QTest::newRow("remove takes no options") << QStringList{"remove", "@pix", "#0", "--force"} << QByteArray("force");
    QTest::newRow("restore takes no options") << QStringList{"restore", "@pix", "--game", "@dir"} << QByteArray("game");
    QTest::newRow("palette: --gamma") << QStringList{"palette", "out.gpl", "--gamma", "3"} << QByteArray("gamma");
    // A single dash introduces one-letter options, so the word is read letter by letter and the
    // complaint is about j.
    QTest::newRow("a single-dash word") << QStringList{"list", "@pix", "-json"} << QByteArray("j");
    QTest::newRow("a name beginning with a dash, without --") << QStringList{"list", "-odd.PIX"} << QByteArray("o");
    QTest::newRow("a switch given a value") << QStringList{"list", "@pix", "--json=yes"} << QByteArray("json");
    QTest::newRow("an option without its value") << QStringList{"export", "@pix", "#0", "@dir", "--game"} << QByteArray("game");
    // 51 is the first value above the range; the next row does the same with 256 for an index that
    // must fit in a byte.
    QTest::newRow("--gamma=51") << QStringList{"export", "@pix", "#0", "@dir", "--gamma=51"} << QByteArray("0 to 50");
    QTest::newRow("--transparent-index 256") << QStringList{"import", "@pix", "#0", "@pic", "--transparent-index", "256"}
                                             << QByteArray("0 to 255");
    QTest::newRow("--at not a number") << QStringList{"add", "@pix", "NEW.PIX", "@pic", "--at", "end"} << QByteArray("--at");
    QTest::newRow("too few operands") << QStringList{"rename", "@pix", "#0"} << QByteArray("3 operands");
    QTest::newRow("too many operands") << QStringList{"remove", "@pix", "#0", "#1"} << QByteArray("2 operands");
    QTest::newRow("pack without a picture") << QStringList{"pack", "NEW.PIX"} << QByteArray("at least 2");
    QTest::newRow("export --png to a .bmp name") << QStringList{"export", "@pix", "#0", "x.bmp", "--png"} << QByteArray(".png");
    QTest::newRow("export --alpha to a .bmp name") << QStringList{"export", "@pix", "#0", "x.BMP", "--alpha"} << QByteArray(".png");
    QTest::newRow("export --transparent-index without --alpha")
        << QStringList{"export", "@pix", "#0", "x.png", "--transparent-index", "3"} << QByteArray("--alpha");
    QTest::newRow("palette .pal without --format") << QStringList{"palette", "out.pal"} << QByteArray("jasc");
    QTest::newRow("palette to standard output without --format") << QStringList{"palette", "-"} << QByteArray("--format");
    QTest::newRow("palette --format unknown") << QStringList{"palette", "out.gpl", "--format", "bmp"} << QByteArray("bmp");
    QTest::newRow("thumbnail SIZE not a number") << QStringList{"thumbnail", "@pix", "t.png", "large"} << QByteArray("SIZE");
    QTest::newRow("help for no such command") << QStringList{"help", "frobnicate"} << QByteArray("frobnicate");
    // --menu is a real option, so the complaint has to be about the absent command.
    QTest::newRow("options and no command") << QStringList{"--menu"} << QByteArray("no command");
}

// A wrong call is exit status 2 with a line that names the problem and
// where help is; nothing is read or written.
void TestCliParse::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, told);
    QTemporaryDir out;
    // Placeholders become real paths. Any other word with a dot is taken for an output file and
    // moved into the empty folder, so x.bmp wrongly written would show up there. Words that begin
    // with a dash stay as they are, and so does NEW.PIX, which the add rows use as a frame name.
    for (QString& arg : args) {
        if (arg == QLatin1String("@pix"))
            arg = m_pix;
        else if (arg == QLatin1String("@pic"))
            arg = m_dir.filePath(QStringLiteral("pic.bmp"));
        else if (arg == QLatin1String("@dir"))
            arg = out.path();
        else if (arg.contains(QLatin1Char('.')) && !arg.startsWith(QLatin1Char('-')) && !arg.startsWith(QLatin1Char('/')) &&
                 arg != QLatin1String("NEW.PIX"))
            arg = out.filePath(arg);
    }
    const Run run = runCli(args);
    QCOMPARE(run.exitCode, 2);
    // The message belongs on the error stream alone, so a script reading standard output gets
    // nothing from a wrong call.
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.startsWith("quillmark-cli: ") && run.err.contains(told), run.err.constData());
    QVERIFY2(run.err.contains("--help'"), run.err.constData());
    // An empty folder and an unchanged PIX file together show that the call stopped before doing
    // any work.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList());
    QCOMPARE(readFileOrFail(m_pix), encodePix({patternFrame("ROAD.PIX", 6, 4), patternFrame("SKY.PIX", 3, 2, 1)}));
}

void TestCliParse::helpSpeaksOfTheCommandsOwnOptions_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("says");
    QTest::addColumn<QByteArray>("never");
    // Two commands can share an option and mean different things by it. Each row names a phrase
    // the help must have and one that would belong to the other meaning.
    QTest::newRow("import's transparent index is no --alpha's") << "import" << QByteArray("alpha below half") << QByteArray("--alpha");
    QTest::newRow("export's transparent index is --alpha's") << "export" << QByteArray("with --alpha") << QByteArray("below half");
    QTest::newRow("export's game colours, judges nothing") << "export" << QByteArray("colour the pictures") << QByteArray("judge");
    QTest::newRow("add's game judges") << "add" << QByteArray("judges the pictures") << QByteArray("colour the pictures");
}

// Each command's help describes its options as that command uses them.
void TestCliParse::helpSpeaksOfTheCommandsOwnOptions()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, says);
    QFETCH(QByteArray, never);
    const Run run = runCli({command, QStringLiteral("--help")});
    QCOMPARE(run.exitCode, 0);
    // Help text is wrapped and indented; simplified() turns each run of white space into one
    // space, so a phrase split across two lines is still found. It also keeps the check for the
    // unwanted phrase from passing just because of a line break.
    const QByteArray text = run.out.simplified();
    QVERIFY2(text.contains(says), run.out.constData());
    QVERIFY2(!text.contains(never), run.out.constData());
}

void TestCliParse::spellingsOfOneCall_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("same"); // another spelling of the same call
    QTest::newRow("--opt=value and --opt value")
        << QStringList{"export", "@pix", "#1", "-", "--gamma=20", "--menu"} << QStringList{"export", "@pix", "#1", "-", "--gamma", "20", "--menu"};
    // The 7 before the command must be read as the value of --gamma, not as the command.
    QTest::newRow("options before the operands, or before the command")
        << QStringList{"export", "--gamma", "7", "@pix", "#0", "-"} << QStringList{"--gamma", "7", "export", "@pix", "#0", "-"};
    QTest::newRow("-- before a file name that begins with a dash")
        << QStringList{"export", "--gamma", "3", "--", "@dash", "#1", "-"} << QStringList{"export", "@pix", "#1", "-", "--gamma", "3"};
    // SKY.PIX is frame 1 of the shared file, so its name and #1 must select the same pixels.
    QTest::newRow("a frame named as list shows it") << QStringList{"export", "@pix", "SKY.PIX", "-"} << QStringList{"export", "@pix", "#1", "-"};
}

void TestCliParse::spellingsOfOneCall()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, same);
    // A file whose name begins with "-": only -- tells it from an option.
    const QString dash = QStringLiteral("-dash.PIX");
    // QFile::copy doesn't overwrite, so the copy left by the previous row has to go first.
    QFile::remove(m_dir.filePath(dash));
    QVERIFY(QFile::copy(m_pix, m_dir.filePath(dash)));
    // The dash name is left relative on purpose: as a full path it would no longer begin with a
    // dash and would test nothing.
    for (QStringList* list : {&args, &same})
        for (QString& arg : *list)
            arg = arg == QLatin1String("@pix") ? m_pix : arg == QLatin1String("@dash") ? dash : arg;
    QProcess process;
    // The relative name -dash.PIX is found only from this folder. The second call uses the full
    // path in m_pix and doesn't depend on where it runs.
    process.setWorkingDirectory(m_dir.path());
    process.start(test::hermeticCli(), args);
    QVERIFY(process.waitForFinished());
    QCOMPARE(process.exitCode(), 0);
    const QByteArray first = process.readAllStandardOutput();
    const Run second = runCli(same);
    QCOMPARE(second.exitCode, 0);
    // Equal outputs alone could both be empty or both be text; the BM signature shows that a
    // bitmap was written.
    QVERIFY(first.startsWith("BM"));
    QCOMPARE(first, second.out);
}

// -h and --help after any command, and help COMMAND, print that command's
// usage and nothing else; the program's help names every command.
void TestCliParse::everyCommandHasItsHelp()
{
    // The list is kept by hand, so a new command is checked only once it is added here.
    const QStringList commands{"list", "export", "export-set", "import", "add", "remove", "rename", "pack", "restore",
                               "export-all", "import-set", "palette", "thumbnail", "make-sample", "set-game"};
    const Run program = runCli({QStringLiteral("--help")});
    QCOMPARE(program.exitCode, 0);
    for (const QString& command : commands) {
        // The line break and two spaces before the name and the space after it pin down the whole
        // word: export can't be satisfied by the line for export-set.
        QVERIFY2(program.out.contains("\n  " + command.toUtf8() + ' '), qPrintable(command));
        const QByteArray usage = "Usage: quillmark-cli " + command.toUtf8() + ' ';
        // The three ways to ask for help must each start with the same usage line and write
        // nothing to the error stream.
        for (const QStringList& args : {QStringList{command, QStringLiteral("-h")}, QStringList{command, QStringLiteral("--help")},
                                        QStringList{QStringLiteral("help"), command}}) {
            const Run run = runCli(args);
            QCOMPARE(run.exitCode, 0);
            QVERIFY2(run.out.startsWith(usage), qPrintable(args.join(QLatin1Char(' '))));
            QCOMPARE(run.err, QByteArray());
        }
    }
}

// One frame, one line, whatever bytes its name holds; the frame can then be
// named by what the line shows.
void TestCliParse::listEscapesNames()
{
    const QString pix = m_dir.filePath(QStringLiteral("AWKWARD.PIX"));
    writeFileOrFail(pix, encodePix(kAwkwardFrames));
    const Run run = runCli({QStringLiteral("list"), pix});
    QCOMPARE(run.exitCode, 0);
    // Fields are separated by tabs and frames by line breaks, so those characters in a name must
    // be escaped. The backslash is doubled as well; otherwise a name holding a backslash and an n
    // would look like one holding a line break. In this literal, four backslashes stand for the
    // two that are printed.
    QCOMPARE(run.out, QByteArray("0\tPLAIN.PIX\t4x2\n"
                                 "1\tTAB\\tNAME\t3x3\n"
                                 "2\tLINE\\nBREAK\t2x5\n"
                                 "3\tBACK\\\\SLASH\t1x1\n"
                                 "4\tCTRL\\x01\\x7f\t2x2\n"
                                 "5\tHIGH\\xe9\t3x1\n"));
    // The argument holds a backslash and the letter n, not a line break. It must still select
    // frame 2, whose picture is compared byte for byte.
    const Run exported = runCli({QStringLiteral("export"), pix, QStringLiteral("LINE\\nBREAK"), QStringLiteral("-")});
    QCOMPARE(exported.out, encodeBmp(kAwkwardFrames[2].image, buildColourTable({}, 0, PaletteKind::Default)));
}

void TestCliParse::listJsonIsTheIndex()
{
    const QString pix = m_dir.filePath(QStringLiteral("AWKWARD.PIX"));
    const QByteArray bytes = encodePix(kAwkwardFrames);
    // Writes the file again instead of relying on listEscapesNames, so this test can also run
    // alone.
    writeFileOrFail(pix, bytes);
    const Run run = runCli({QStringLiteral("list"), QStringLiteral("--json"), pix});
    QCOMPARE(run.exitCode, 0);
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(run.out, &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    const QJsonArray frames = json.array();
    const FrameIndex index = indexFrames(bytes);
    // QCOMPARE leaves the test when the counts differ, so the loop can't index past the end of
    // either list.
    QCOMPARE(frames.size(), index.frames.size());
    for (int k = 0; k < frames.size(); ++k) {
        const QJsonObject frame = frames[k].toObject();
        QCOMPARE(frame.value(QStringLiteral("index")).toInt(), k);
        // JSON carries the real name, not the escaped one of the text listing. Converting to
        // Latin-1 gives the original bytes back: the character U+00E9 becomes the byte e9.
        QCOMPARE(frame.value(QStringLiteral("name")).toString().toLatin1(), kAwkwardFrames[k].name);
        QCOMPARE(frame.value(QStringLiteral("width")).toInt(), kAwkwardFrames[k].image.width);
        QCOMPARE(frame.value(QStringLiteral("height")).toInt(), kAwkwardFrames[k].image.height);
        QCOMPARE(frame.value(QStringLiteral("offset")).toInteger(), index.frames[k].offset);
    }
    // The sum is 86, with 4 * 2 for the pixels of the first frame. Written out by hand, it checks
    // the offset without indexFrames, which the loop relies on.
    QCOMPARE(frames[1].toObject().value(QStringLiteral("offset")).toInteger(), 25 + 27 + 9 + 4 * 2 + 17);
}

// The frames before the damage, still parseable, and the failure beside them.
void TestCliParse::listJsonOfADamagedFileIsStillJson()
{
    QByteArray bytes = encodePix(kAwkwardFrames);
    // The byte is set where the third frame starts, so the two frames before it stay intact and
    // only they can be listed.
    bytes[indexFrames(bytes).frames[2].offset] = '\x80'; // a row length of 32768 or more
    const QString pix = m_dir.filePath(QStringLiteral("DAMAGED.PIX"));
    writeFileOrFail(pix, bytes);
    const Run run = runCli({QStringLiteral("list"), pix, QStringLiteral("--json")});
    // The failure shows in the status and in one line on the error stream, while standard output
    // remains a complete JSON array.
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err.count('\n'), 1);
    const QJsonDocument json = QJsonDocument::fromJson(run.out);
    // A document that failed to parse would give an empty array, so the count of 2 also proves
    // that the output is valid JSON.
    QCOMPARE(json.array().size(), 2);
}

QTEST_MAIN(TestCliParse)
#include "tst_cliparse.moc"
