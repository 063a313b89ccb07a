/*
 * Tests the way from stored settings to a started game: choosing the DOS or Windows version,
 * finding its file, building the command line and turning it into a program with arguments for the
 * host system. The host, the folder and the paths of the helper programs are plain inputs to
 * launchCommandFor, so the Windows and Unix rows run on either system and no game is started. Only
 * the search for the game file and the failed start at the end touch the disk.
 */
#include "core/game/Launcher.h"

#include "support/Fixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;

namespace {

// Takes dos before svga, as the data rows do. Fields not set here keep their defaults.
Settings settings(qint16 dos, qint16 svga, const QString& param)
{
    Settings result;
    result.useDosExe = dos;
    result.launchSvga = svga;
    result.param = param;
    return result;
}

// Order: wine, DOSBox, command interpreter. With all three present, a row shows that host, version
// and file type decide which one is used. The paths need not exist, since they are only compared
// as text.
const Runners kAllRunners{QStringLiteral("/usr/bin/wine"), QStringLiteral("/usr/bin/dosbox"),
                          QStringLiteral("C:\\Windows\\System32\\cmd.exe")};

} // namespace

// These types appear as test columns, which requires them to be known as meta types.
Q_DECLARE_METATYPE(GameVersion)
Q_DECLARE_METATYPE(LaunchHost)
Q_DECLARE_METATYPE(Runners)

class TestLauncher : public QObject {
    Q_OBJECT

private slots:
    void commandLine_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("svga");
        QTest::addColumn<QString>("param");
        QTest::addColumn<QString>("expected");

        // The space after the file name is there even when nothing follows, so callers have to
        // cope with it.
        QTest::newRow("both options off, no parameters: ends in one space") << "Carm95.EXE" << 0 << "" << "Carm95.EXE ";
        QTest::newRow("high resolution, no parameters") << "Carm95.EXE" << 1 << "" << "Carm95.EXE -hires ";
        QTest::newRow("batch file, high resolution and parameters")
            << "Carma.BAT" << 1 << "-nosound -cheat" << "Carma.BAT -hires -nosound -cheat";
        // One joining space plus the two stored ones make three; the parameters are neither
        // trimmed nor collapsed.
        QTest::newRow("parameters exactly as stored, spaces too") << "CARMDEMO.EXE" << 0 << "  a  b " << "CARMDEMO.EXE   a  b ";
        // Only the exact value 1 adds -hires, whereas for the DOS setting any value but 0 counts
        // as on.
        QTest::newRow("a damaged setting other than 1 gives no switch") << "Carma.EXE" << 2 << "x" << "Carma.EXE x";
    }
    void commandLine()
    {
        QFETCH(QString, file);
        QFETCH(int, svga);
        QFETCH(QString, param);
        QFETCH(QString, expected);
        QCOMPARE(gameCommandLine(file, settings(0, static_cast<qint16>(svga), param)), expected);
    }

    void versionFollowsTheDosSetting_data()
    {
        QTest::addColumn<int>("useDosExe");
        QTest::addColumn<GameVersion>("expected");
        QTest::newRow("0: Carmageddon 95") << 0 << GameVersion::Windows;
        QTest::newRow("1: DOS") << 1 << GameVersion::Dos;
        QTest::newRow("any other value: DOS") << -3 << GameVersion::Dos;
    }
    void versionFollowsTheDosSetting()
    {
        QFETCH(int, useDosExe);
        QFETCH(GameVersion, expected);
        // The int column is narrowed to the qint16 of the field; the values in the rows all fit.
        QCOMPARE(gameVersionFor(settings(static_cast<qint16>(useDosExe), 0, {})), expected);
    }

    void findsTheExecutable_data()
    {
        QTest::addColumn<QStringList>("entries"); // names ending in '/' are folders
        QTest::addColumn<GameVersion>("version");
        QTest::addColumn<QString>("expected"); // empty: none found

        // The name comes back in the spelling found on disk, which matters where file names are
        // case-sensitive.
        QTest::newRow("Windows: capitals on disk, given as found") << QStringList{"CARM95.EXE", "CARMA.EXE"} << GameVersion::Windows
                                                                  << "CARM95.EXE";
        QTest::newRow("Windows: only DOS files") << QStringList{"CARMA.EXE", "CARMA.BAT", "CARMDEMO.EXE"} << GameVersion::Windows << "";
        // The executable is preferred although the batch file is listed, and so created, first.
        QTest::newRow("DOS: the executable before the batch file") << QStringList{"carma.bat", "Carma.exe"} << GameVersion::Dos
                                                                   << "Carma.exe";
        QTest::newRow("DOS: only the batch file, lower case") << QStringList{"carma.bat"} << GameVersion::Dos << "carma.bat";
        // CARM95.EXE is present as well but does not count for the DOS version, so the demo is
        // chosen.
        QTest::newRow("DOS: only the demo") << QStringList{"CARMDEMO.EXE", "CARM95.EXE"} << GameVersion::Dos << "CARMDEMO.EXE";
        QTest::newRow("DOS: a folder named like the game is not the game") << QStringList{"CARMA.EXE/", "CARMA.BAT"}
                                                                           << GameVersion::Dos << "CARMA.BAT";
        QTest::newRow("DOS: nothing there") << QStringList{"README.TXT"} << GameVersion::Dos << "";
    }
    void findsTheExecutable()
    {
        QFETCH(QStringList, entries);
        QFETCH(GameVersion, version);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        for (const QString& entry : entries) {
            if (entry.endsWith(QLatin1Char('/')))
                QVERIFY(QDir(dir.path()).mkdir(entry));
            else
                test::writeFileOrFail(dir.filePath(entry), "MZ");
        }
        // The directory is passed with its separator, and value_or turns "none found" into the
        // empty text that the rows use.
        QCOMPARE(findGameFile(dir.path() + QLatin1Char('/'), version).value_or(QString()), expected);
    }

    void processForTheGame_data()
    {
        QTest::addColumn<LaunchHost>("host");
        QTest::addColumn<QString>("gameDir");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("dos");
        QTest::addColumn<int>("svga");
        QTest::addColumn<QString>("param");
        QTest::addColumn<Runners>("runners");
        // One column holds either outcome: a row starting with "error: " expects no command at
        // all, and the rest of the text is the exact message.
        QTest::addColumn<QString>("program"); // or "error: " and what the user is told
        QTest::addColumn<QStringList>("arguments");

        const QString unixDir = QStringLiteral("/games/carma/");
        const QString winDir = QStringLiteral("D:\\CARMA\\");
        QTest::newRow("wine: Carmageddon 95, no options") << LaunchHost::Unix << unixDir << "CARM95.EXE" << 0 << 0 << "" << kAllRunners
                                                          << "/usr/bin/wine" << QStringList{"CARM95.EXE"};
        // Quotes group words and are removed, but no shell is involved. "$(rm", the backquotes and
        // ";reboot" reach the game as ordinary text, with nothing expanded or run.
        QTest::newRow("wine: words as a shell splits them, none of them run")
            << LaunchHost::Unix << unixDir << "CARM95.EXE" << 0 << 1 << R"(-nosound "big map" 'a;b' $(rm -rf ~) `x` ;reboot)"
            << kAllRunners << "/usr/bin/wine"
            << QStringList{"CARM95.EXE", "-hires", "-nosound", "big map", "a;b", "$(rm", "-rf", "~)", "`x`", ";reboot"};
        // Inside single quotes a backslash is an ordinary character. An empty pair of quotes still
        // gives an argument, and quoted pieces that touch are joined, so x'y'"z" becomes xyz.
        QTest::newRow("wine: single quotes keep spaces, double quotes and backslashes")
            << LaunchHost::Unix << unixDir << "CARM95.EXE" << 0 << 0 << "'c d' 'say \"hi\"' 'a\\b' '' x'y'\"z\"" << kAllRunners
            << "/usr/bin/wine" << QStringList{"CARM95.EXE", "c d", "say \"hi\"", "a\\b", "", "xyz"};
        QTest::newRow("wine: backslashes outside quotes and inside double quotes")
            << LaunchHost::Unix << unixDir << "CARM95.EXE" << 0 << 0 << "a\\ b c\\\\d \\'e \"f\\\"g\" \"h\\i\" \"\\$j\" k\\" << kAllRunners
            << "/usr/bin/wine" << QStringList{"CARM95.EXE", "a b", "c\\d", "'e", "f\"g", "h\\i", "$j", "k\\"};
        // An unclosed quote is not an error: the rest, including both spaces, becomes one
        // argument.
        QTest::newRow("wine: a quote left open runs to the end")
            << LaunchHost::Unix << unixDir << "CARM95.EXE" << 0 << 0 << "-x 'open to  the end" << kAllRunners << "/usr/bin/wine"
            << QStringList{"CARM95.EXE", "-x", "open to  the end"};
        // Only wine is missing while DOSBox is there: the Windows version does not fall back to
        // another runner.
        QTest::newRow("wine missing") << LaunchHost::Unix << unixDir << "CARM95.EXE" << 0 << 0 << "" << Runners{{}, "/bin/dosbox", {}}
                                      << "error: wine was not found on the PATH." << QStringList{};
        // DOSBox gets three commands in a fixed order: mount the game folder as drive c, change to
        // that drive, then start the game. The last one is a single string, because DOSBox splits
        // it itself.
        QTest::newRow("dosbox: the batch file, high resolution, parameters")
            << LaunchHost::Unix << unixDir << "CARMA.BAT" << 1 << 1 << "-nosound" << kAllRunners << "/usr/bin/dosbox"
            << QStringList{"-c", "mount c \"/games/carma/\"", "-c", "c:", "-c", "CARMA.BAT -hires -nosound"};
        QTest::newRow("dosbox: no parameters keeps the trailing space")
            << LaunchHost::Unix << QStringLiteral("/my games/carma/") << "CARMDEMO.EXE" << 1 << 0 << "" << kAllRunners << "/usr/bin/dosbox"
            << QStringList{"-c", "mount c \"/my games/carma/\"", "-c", "c:", "-c", "CARMDEMO.EXE "};
        // The characters & | > < and ^ are removed while the spaces around them stay, which is why
        // double spaces remain. "del *.*" is thereby left as mere parameters of the game and not a
        // command of its own.
        QTest::newRow("dosbox: separators and redirections dropped")
            << LaunchHost::Unix << unixDir << "CARMA.EXE" << 1 << 0 << "-a & del *.* | x > y < z ^ b" << kAllRunners << "/usr/bin/dosbox"
            << QStringList{"-c", "mount c \"/games/carma/\"", "-c", "c:", "-c", "CARMA.EXE -a  del *.*  x  y  z  b"};
        QTest::newRow("dosbox missing") << LaunchHost::Unix << unixDir << "CARMA.EXE" << 1 << 0 << "" << Runners{"/bin/wine", {}, {}}
                                        << "error: dosbox was not found on the PATH." << QStringList{};
        // The folder stands between double quotes in the mount command, so a quote in its name
        // would end it too early. The next row shows that wine has no such limit, as the folder is
        // only its working directory there.
        QTest::newRow("dosbox: a folder whose name holds a double quote is refused")
            << LaunchHost::Unix << QStringLiteral("/games/the \"best\"/") << "CARMA.EXE" << 1 << 0 << "" << kAllRunners
            << "error: DOSBox cannot mount the game folder /games/the \"best\"/: its name holds a double quote (\"). Rename the "
               "folder, or move the game to one without it."
            << QStringList{};
        QTest::newRow("wine: a folder with a double quote is no trouble")
            << LaunchHost::Unix << QStringLiteral("/games/the \"best\"/") << "CARM95.EXE" << 0 << 0 << "" << kAllRunners
            << "/usr/bin/wine" << QStringList{"CARM95.EXE"};
        QTest::newRow("Windows: the executable itself, in the game directory")
            << LaunchHost::Windows << winDir << "Carm95.EXE" << 0 << 1 << "-nosound \"big map\"" << kAllRunners
            << "D:\\CARMA\\Carm95.EXE" << QStringList{"-hires", "-nosound", "big map"};
        // The single quotes do not group here, so the space splits 'c d' into two arguments,
        // unlike under wine.
        QTest::newRow("Windows: its own rules, single quotes are plain characters")
            << LaunchHost::Windows << winDir << "Carm95.EXE" << 0 << 0 << "'c d' a\\b" << kAllRunners << "D:\\CARMA\\Carm95.EXE"
            << QStringList{"'c", "d'", "a\\b"};
        // No interpreter takes part, so the & is passed on unchanged and an empty set of runners
        // is enough.
        QTest::newRow("Windows: a DOS executable itself") << LaunchHost::Windows << winDir << "CARMDEMO.EXE" << 1 << 0 << "a&b"
                                                          << Runners{} << "D:\\CARMA\\CARMDEMO.EXE" << QStringList{"a&b"};
        // The separators go before the words are split: a&b becomes ab, c>nul becomes cnul, and
        // the lone & and | leave no empty arguments behind.
        QTest::newRow("Windows: a batch file through the interpreter, without its separators")
            << LaunchHost::Windows << winDir << "Carma.BAT" << 1 << 1 << "a&b & | c>nul" << kAllRunners
            << "C:\\Windows\\System32\\cmd.exe" << QStringList{"/c", "Carma.BAT", "-hires", "ab", "cnul"};
        // The extension is recognised in lower case too. Unlike wine and DOSBox, a missing
        // interpreter is no error: the bare name cmd.exe is used instead.
        QTest::newRow("Windows: lower-case batch file, interpreter not found on the PATH")
            << LaunchHost::Windows << QStringLiteral("E:\\") << "carma.bat" << 1 << 0 << "" << Runners{} << "cmd.exe"
            << QStringList{"/c", "carma.bat"};
    }
    void processForTheGame()
    {
        QFETCH(LaunchHost, host);
        QFETCH(QString, gameDir);
        QFETCH(QString, file);
        QFETCH(int, dos);
        QFETCH(int, svga);
        QFETCH(QString, param);
        QFETCH(Runners, runners);
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);

        const Result<LaunchCommand> command =
            launchCommandFor({host, gameDir, file, settings(static_cast<qint16>(dos), static_cast<qint16>(svga), param)}, runners);
        // "error: " is 7 characters long, hence mid(7) for the message. The return matters because
        // no command exists in that case and the checks below would read one.
        if (program.startsWith(QLatin1String("error: "))) {
            QVERIFY(!command);
            QCOMPARE(command.error(), program.mid(7));
            return;
        }
        QVERIFY2(command, qPrintable(command.error()));
        QCOMPARE(command->program, program);
        QCOMPARE(command->arguments, arguments);
        // Holds for each host: wine and cmd.exe are given only the bare file name, so it has to be
        // found from the game folder.
        QCOMPARE(command->workingDirectory, gameDir);
    }

    void unstartableProgramIsAnError()
    {
        QTemporaryDir dir;
        // The working directory exists and only the program is missing, so the error must come
        // from starting it.
        const Status started = startDetached({dir.filePath(QStringLiteral("no-such-runner")), {}, dir.path()});
        QVERIFY(!started);
        QVERIFY(!started.error().isEmpty());
    }
};

// Starting processes needs an application object but no window system, so the variant without a
// GUI is enough.
QTEST_GUILESS_MAIN(TestLauncher)
#include "tst_launcher.moc"
