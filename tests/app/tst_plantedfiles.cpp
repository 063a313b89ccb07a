/*
 * Runs the command-line program as root against links, pipes, folders and files placed where it is
 * about to read or write, and checks its exit code, its message and the state of the disk
 * afterwards. initTestCase prepares inputs that the tests share. The tests that need a second user
 * first ask skipReason, then build a fresh SharedFolder, plant something in it through runAsNobody
 * or a direct system call, and call runCli. The last two tests need no second user and work in a
 * plain temporary folder.
 */
#include "core/pix/BmpWriter.h"
#include "core/pix/Palette.h"
#include "core/pix/PixWriter.h"
#include "support/Fixtures.h"

#include "CliProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace quill;
using quill::test::filesIn;
using quill::test::patternFrame;
using quill::test::patternImage;
using quill::test::readFileOrFail;
using quill::test::runCli;
using quill::test::Run;
using quill::test::writeFileOrFail;

namespace {

// Passed to chown as both user and group. The owner-link case needs it to be the account that
// setpriv knows as nobody, or the folder and the link in it would have different owners.
constexpr uid_t kNobody = 65534;
const QByteArray kSecret = "root's own secret\n";

QString describe(const Run& run)
{
    return QStringLiteral("exit %1, err: %2").arg(run.exitCode).arg(QString::fromLocal8Bit(run.err));
}

// Uses lstat, not stat, so that a link is described itself and not its target. The struct starts
// zeroed and the call's result is not checked, so a path that is missing shows up as zeros in the
// comparisons.
struct stat lstatOf(const QString& path)
{
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

// A command run as the second user, nobody, the way that user would plant a
// file in a folder both may write in.
bool runAsNobody(const QStringList& command, const QByteArray& input = {})
{
    QProcess process;
    // setpriv drops user, group and supplementary groups and then becomes the command, so the exit
    // code read below is the command's own. Changing the user needs root, which skipReason has
    // checked before a test gets here.
    process.start(QStringLiteral("setpriv"), QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups"} + command);
    process.write(input);
    // Gives a command that reads its input, such as cat in the "pix" case, its end of file;
    // otherwise it would wait until the time limit.
    process.closeWriteChannel();
    return process.waitForFinished(15000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Returns an empty string when the test can run. The reason is handed back instead of skipping
// here because QSKIP leaves only the function it stands in, which has to be the test itself.
QString skipReason()
{
    if (::geteuid() != 0)
        return QStringLiteral("a second user's files can be planted only when the tests run as root");
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        return QStringLiteral("setpriv is not installed, so nothing can be planted as another user");
    return {};
}

// A folder like /tmp (sticky, anyone may write) holding root's texture,
// readable by root alone, with root's own files kept apart beside it.
class SharedFolder {
public:
    // QTemporaryDir makes its folder for the owner alone, so it is first opened to 0755; without
    // that, nobody could not reach the shared folder inside. Modes are set by chmod after each
    // creation because the umask would otherwise take bits away, such as the write bit for others
    // in 01777.
    SharedFolder()
    {
        ::chmod(QFile::encodeName(m_root.path()).constData(), 0755);
        QDir(m_root.path()).mkdir(QStringLiteral("shared"));
        QDir(m_root.path()).mkdir(QStringLiteral("private"));
        ::chmod(QFile::encodeName(shared()).constData(), 01777);
        ::chmod(QFile::encodeName(privateFolder()).constData(), 0700);
        writeFileOrFail(secret(), kSecret);
        ::chmod(QFile::encodeName(secret()).constData(), 0600);
        // A valid PIX file of root's, so that a hard link to it gives no ground for refusal by
        // content or owner. plantedNamesAreRefused encodes the same frame again to compare, so the
        // arguments in both places must stay alike.
        writeFileOrFail(otherPix(), encodePix({patternFrame("OTHER.PIX", 4, 4, 3)}));
        ::chmod(QFile::encodeName(otherPix()).constData(), 0600);
    }

    QString shared() const { return m_root.filePath(QStringLiteral("shared")); }
    QString privateFolder() const { return m_root.filePath(QStringLiteral("private")); }
    QString in(const QString& name) const { return QDir(shared()).filePath(name); }
    QString secret() const { return QDir(privateFolder()).filePath(QStringLiteral("secret")); }
    QString otherPix() const { return QDir(privateFolder()).filePath(QStringLiteral("OTHER.PIX")); }

private:
    // Removed with the object, together with whatever was planted, so each data row starts from an
    // empty shared folder.
    QTemporaryDir m_root;
};

} // namespace

// Files another user plants in a folder both may write in, at the names the
// program derives (the backup, the lock file, the exports): none of them is
// followed, trusted or written through, and a refusal names the file and
// says what to do. The program runs as root, the user with most to lose.
class TestPlantedFiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls a slot ending in _data first and then runs the slot of the same name once for
    // each row. The column names there must match the QFETCH names here, in name and type.
    void plantedNamesAreRefused_data();
    void plantedNamesAreRefused();
    void exportsThatGoAhead_data();
    void exportsThatGoAhead();
    void setExportJudgesEveryName_data();
    void setExportJudgesEveryName();
    void restoreRefusesAPixThatIsNoFile();
    void anyCommandPartsAFileFromItsBackup_data();
    void anyCommandPartsAFileFromItsBackup();

private:
    // Holds the inputs for the whole run. The tests write m_pix out to folders of their own and
    // also use it as the expected content afterwards, so it must not change after initTestCase.
    QTemporaryDir m_work;
    QByteArray m_pix;
    QString m_bmp;
    QString m_game;
};

void TestPlantedFiles::initTestCase()
{
    m_pix = encodePix({patternFrame("ROAD.PIX", 16, 16)});
    m_bmp = m_work.filePath(QStringLiteral("new.bmp"));
    // The picture has the same 16 x 16 size as the frame it is offered to, so the import has no
    // reason to fail over its dimensions.
    writeFileOrFail(m_bmp, encodeBmp(patternImage(16, 16, 4), Palette::fromPaletteFile({}, PaletteKind::Default).colourTable()));
    m_game = m_work.filePath(QStringLiteral("game"));
    // The sample game serves the palette row, which passes it as --game.
    const Run sample = runCli({QStringLiteral("make-sample"), m_game});
    QVERIFY2(sample.exitCode == 0, qPrintable(describe(sample)));
}

void TestPlantedFiles::plantedNamesAreRefused_data()
{
    QTest::addColumn<QString>("plant"); // what nobody puts there; "root-hardlink-*" stands for a system without protected hard links
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("expected");
    const QString notMade = QStringLiteral("is not a backup this program made");
    const QString noLock = QStringLiteral("which this program did not make");
    const QString notFollowed = QStringLiteral("is a link that another user made");
    // The names follow from ROAD.PIX: ROAD.BAK for the backup, .ROAD.lock for the lock file. The
    // same link must be refused for the same reason whether an import or a restore comes upon it.
    QTest::newRow("backup: a link to root's secret, the first change") << "link-secret" << "ROAD.BAK" << "import" << notMade + ": it is a link";
    QTest::newRow("backup: a link to root's secret, a restore") << "link-secret" << "ROAD.BAK" << "restore" << notMade + ": it is a link";
    // This file belongs to nobody as well, yet the expected reason is its content. The next row
    // holds the texture's own valid bytes, which leaves the owner as the ground for refusal.
    QTest::newRow("backup: bytes of nobody's that are no PIX file") << "bytes" << "ROAD.BAK" << "restore" << notMade + ": it is not a PIX file";
    QTest::newRow("backup: a PIX file of nobody's own") << "pix" << "ROAD.BAK" << "restore" << notMade + ": it is a file of another user's";
    QTest::newRow("backup: a hard link to root's other texture") << "root-hardlink-pix" << "ROAD.BAK" << "restore"
                                                               << notMade + ": it is a second name of a file elsewhere";
    QTest::newRow("backup: a folder") << "folder" << "ROAD.BAK" << "import" << notMade + ": it is a folder";
    QTest::newRow("lock: a link to root's secret") << "link-secret" << ".ROAD.lock" << "import" << "is a link, " + noLock;
    QTest::newRow("lock: a link to nothing") << "link-nowhere" << ".ROAD.lock" << "restore" << "is a link, " + noLock;
    QTest::newRow("lock: a hard link to root's secret") << "root-hardlink-secret" << ".ROAD.lock" << "import"
                                                       << "is a file with other names as well, " + noLock;
    // Opening a pipe for reading normally waits for a writer, so this row also needs the program
    // to refuse without getting stuck on it.
    QTest::newRow("lock: a FIFO") << "fifo" << ".ROAD.lock" << "import" << "is a pipe (FIFO), " + noLock;
    QTest::newRow("lock: a folder") << "folder" << ".ROAD.lock" << "import" << "is a folder, " + noLock;
    QTest::newRow("export: a link to root's secret") << "link-secret" << "out.bmp" << "export" << notFollowed;
    // Here the planted name is a folder on the way: the output path becomes dir/out.bmp, and the
    // message must name dir.
    QTest::newRow("export: a link to root's folder on the way") << "link-private" << "dir" << "export" << notFollowed;
    // export-all reads the private folder, where OTHER.PIX lies, and writes to the shared one,
    // where a link already has that name.
    QTest::newRow("export-all: a link at a file's folder") << "link-private" << "OTHER.PIX" << "export-all" << notFollowed;
    QTest::newRow("export-set: a link at a frame's name") << "link-secret" << "ROAD.BMP" << "export-set" << notFollowed;
    QTest::newRow("palette: a link to root's secret") << "link-secret" << "pal.gpl" << "palette" << notFollowed;
}

// Each is refused with one line that names the planted file; root's texture,
// secret and other texture are as they were, and so is what was planted.
void TestPlantedFiles::plantedNamesAreRefused()
{
    QFETCH(QString, plant);
    QFETCH(QString, name);
    QFETCH(QString, command);
    QFETCH(QString, expected);
    if (const QString reason = skipReason(); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    const SharedFolder folder;
    const QString pix = folder.in(QStringLiteral("ROAD.PIX"));
    writeFileOrFail(pix, m_pix);
    QVERIFY(::chmod(QFile::encodeName(pix).constData(), 0600) == 0);
    const QString planted = folder.in(name);
    // ln -s does not look at its target, so nobody can make links into a folder closed to that
    // user. Hard links do need access to the file, so root makes them here with link(). The final
    // branch takes what is left, "root-hardlink-pix"; a new kind of plant needs its own branch
    // above it.
    if (plant == QLatin1String("link-secret"))
        QVERIFY(runAsNobody({QStringLiteral("ln"), QStringLiteral("-s"), folder.secret(), planted}));
    else if (plant == QLatin1String("link-private"))
        QVERIFY(runAsNobody({QStringLiteral("ln"), QStringLiteral("-s"), folder.privateFolder(), planted}));
    else if (plant == QLatin1String("link-nowhere"))
        QVERIFY(runAsNobody({QStringLiteral("ln"), QStringLiteral("-s"), folder.in(QStringLiteral("gone")), planted}));
    else if (plant == QLatin1String("bytes"))
        QVERIFY(runAsNobody({QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("printf 'not a texture' > \"$0\""), planted}));
    else if (plant == QLatin1String("pix"))
        QVERIFY(runAsNobody({QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("cat > \"$0\""), planted}, m_pix));
    else if (plant == QLatin1String("fifo"))
        QVERIFY(runAsNobody({QStringLiteral("mkfifo"), planted}));
    else if (plant == QLatin1String("folder"))
        QVERIFY(runAsNobody({QStringLiteral("mkdir"), planted}));
    else if (plant == QLatin1String("root-hardlink-secret"))
        QVERIFY(::link(QFile::encodeName(folder.secret()).constData(), QFile::encodeName(planted).constData()) == 0);
    else
        QVERIFY(::link(QFile::encodeName(folder.otherPix()).constData(), QFile::encodeName(planted).constData()) == 0);
    // Taken after planting and before the run, so the checks at the end see changes made by the
    // program and not by the setup.
    const struct stat before = lstatOf(planted);
    const QStringList namesBefore = filesIn(folder.shared());

    // The final branch builds the palette command; a row with a new command needs a branch of its
    // own before it.
    QStringList args{command};
    if (command == QLatin1String("import"))
        args << pix << QStringLiteral("#0") << m_bmp;
    else if (command == QLatin1String("restore"))
        args << pix;
    else if (command == QLatin1String("export"))
        args << pix << QStringLiteral("#0") << (plant == QLatin1String("link-private") ? planted + QStringLiteral("/out.bmp") : planted);
    else if (command == QLatin1String("export-all"))
        args << folder.privateFolder() << folder.shared();
    else if (command == QLatin1String("export-set"))
        args << pix << folder.shared();
    else
        args << planted << QStringLiteral("--game") << m_game;
    const Run run = runCli(args);

    QVERIFY2(run.exitCode == 1, qPrintable(describe(run)));
    // A single line break means a single line of message, with no further warnings around it.
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY2(run.err.contains(expected.toUtf8()) && run.err.contains(name.toUtf8()), qPrintable(describe(run)));
    QCOMPARE(readFileOrFail(pix), m_pix);
    QCOMPARE(int(lstatOf(pix).st_mode & 07777), 0600);
    QCOMPARE(readFileOrFail(folder.secret()), kSecret);
    QCOMPARE(int(lstatOf(folder.secret()).st_mode & 07777), 0600);
    QCOMPARE(readFileOrFail(folder.otherPix()), encodePix({patternFrame("OTHER.PIX", 4, 4, 3)}));
    // Shows that nothing was created through a link to the private folder, such as an out.bmp. The
    // order is the one filesIn returns.
    QCOMPARE(filesIn(folder.privateFolder()), (QStringList{"OTHER.PIX", "secret"}));
    const struct stat after = lstatOf(planted);
    // The same inode and mode mean that the planted entry was neither replaced nor changed in type
    // or permissions.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    // The list of names catches leftovers of a refused run, such as a backup, a lock file or a
    // half-written export.
    QCOMPARE(filesIn(folder.shared()), namesBefore);
}

void TestPlantedFiles::exportsThatGoAhead_data()
{
    QTest::addColumn<QString>("plant");
    // The first two rows match the rule Linux itself can apply to links in sticky folders:
    // followed if the link belongs to the user who follows it or to the folder's owner.
    QTest::newRow("root's own link in the shared folder is followed") << "own-link";
    QTest::newRow("a link by the owner of a sticky folder is followed") << "owner-link";
    QTest::newRow("a hard link to root's secret: the name is replaced, the secret kept") << "hardlink";
}

// What the read-me promises stays: a link of the user's own, or of the
// folder's owner, is written through; a second name of another file is
// given a file of its own.
void TestPlantedFiles::exportsThatGoAhead()
{
    QFETCH(QString, plant);
    if (const QString reason = skipReason(); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    const SharedFolder folder;
    const QString pix = folder.in(QStringLiteral("ROAD.PIX"));
    writeFileOrFail(pix, m_pix);
    const QString out = folder.in(QStringLiteral("out.bmp"));
    const QString target = QDir(folder.privateFolder()).filePath(QStringLiteral("target.bmp"));
    if (plant == QLatin1String("owner-link")) {
        // nobody's own sticky folder, and nobody's link in it to nobody's file
        QVERIFY(::chown(QFile::encodeName(folder.shared()).constData(), kNobody, kNobody) == 0);
        // Folder and link now have one owner, unlike the refused export in plantedNamesAreRefused,
        // where the link is nobody's but the folder is root's.
        QVERIFY(::chmod(QFile::encodeName(folder.shared()).constData(), 01777) == 0);
        const QString nobodys = folder.in(QStringLiteral("nobodys.bmp"));
        QVERIFY(runAsNobody({QStringLiteral("touch"), nobodys}));
        QVERIFY(runAsNobody({QStringLiteral("ln"), QStringLiteral("-s"), nobodys, out}));
        const Run run = runCli({QStringLiteral("export"), pix, QStringLiteral("#0"), out});
        QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));
        QVERIFY(QFileInfo(out).isSymLink());
        QCOMPARE(readFileOrFail(nobodys), encodeBmp(patternImage(16, 16), Palette::fromPaletteFile({}, PaletteKind::Default).colourTable()));
        // The checks below deal with files in root's private folder, which this case does not use.
        return;
    }
    if (plant == QLatin1String("own-link")) {
        // The old content makes the later comparison with the frame meaningful: it passes only if
        // the export wrote to the target.
        writeFileOrFail(target, "old");
        QVERIFY(QFile::link(target, out));
    } else {
        // Root makes this link, so out.bmp is root's own file with a link count of 2, and writing
        // into it in place would overwrite the secret.
        QVERIFY(::link(QFile::encodeName(folder.secret()).constData(), QFile::encodeName(out).constData()) == 0);
    }
    const Run run = runCli({QStringLiteral("export"), pix, QStringLiteral("#0"), out});
    QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));
    const QByteArray frame = encodeBmp(patternImage(16, 16), Palette::fromPaletteFile({}, PaletteKind::Default).colourTable());
    if (plant == QLatin1String("own-link")) {
        QVERIFY(QFileInfo(out).isSymLink());
        QCOMPARE(readFileOrFail(target), frame);
    } else {
        QCOMPARE(readFileOrFail(out), frame);
        QCOMPARE(readFileOrFail(folder.secret()), kSecret);
        // A count of 1 shows that the name now has a file of its own; before the export it shared
        // one with the secret.
        QCOMPARE(int(lstatOf(out).st_nlink), 1);
    }
}

void TestPlantedFiles::setExportJudgesEveryName_data()
{
    QTest::addColumn<QString>("option"); // the picture format, by its option
    QTest::addColumn<QString>("planted"); // the frame's file that nobody's link takes the place of
    // The planted names must be spelled as the program spells them, upper case for BMP and lower
    // case for PNG, because on a case-sensitive file system another spelling would not be in its
    // way.
    QTest::newRow("BMP, a frame in the middle") << QString() << "C.BMP";
    QTest::newRow("PNG, a frame in the middle") << "--png" << "C.png";
    QTest::newRow("PNG, the last frame") << "--png" << "E.png";
}

// Files written into the folder before it do not vouch for the next name:
// a link nobody planted among a set's files is refused when its turn comes.
void TestPlantedFiles::setExportJudgesEveryName()
{
    QFETCH(QString, option);
    QFETCH(QString, planted);
    if (const QString reason = skipReason(); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    const SharedFolder folder;
    const QString pix = folder.in(QStringLiteral("SET.PIX"));
    // The list's size is read before each append, so A.PIX is built with 0 and E.PIX with 4.
    QList<PixFrame> frames;
    for (const char* name : {"A.PIX", "B.PIX", "C.PIX", "D.PIX", "E.PIX"})
        frames.append(patternFrame(name, 8, 8, int(frames.size())));
    writeFileOrFail(pix, encodePix(frames));
    const QString out = folder.in(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    // mkpath leaves the folder writable by root alone under a usual umask; nobody needs the write
    // bit to plant the link. The folder stays root's, so the link's owner is not the folder's.
    QVERIFY(::chmod(QFile::encodeName(out).constData(), 01777) == 0);
    const QString link = QDir(out).filePath(planted);
    QVERIFY(runAsNobody({QStringLiteral("ln"), QStringLiteral("-s"), folder.secret(), link}));

    QStringList args{QStringLiteral("export-set"), pix, out};
    if (!option.isEmpty())
        args.append(option);
    const Run run = runCli(args);

    QVERIFY2(run.exitCode == 1, qPrintable(describe(run)));
    QVERIFY2(run.err.contains("is a link that another user made") && run.err.contains(planted.toUtf8()), qPrintable(describe(run)));
    QCOMPARE(readFileOrFail(folder.secret()), kSecret);
    QVERIFY(QFileInfo(link).isSymLink());
    // The files before it were written through the same judged folder.
    const QString extension = planted.right(4);
    // For "C.BMP" the last four characters are ".BMP", which gives A.BMP and B.BMP. These two come
    // before the planted name in each row, so they can be expected even though the export ends
    // with an error.
    QVERIFY(QFileInfo(QDir(out).filePath(QStringLiteral("A") + extension)).isFile());
    QVERIFY(QFileInfo(QDir(out).filePath(QStringLiteral("B") + extension)).isFile());
}

// A pipe under the texture's name is not a file to restore into: it stays a
// pipe, and the backup stays for when the file is back.
void TestPlantedFiles::restoreRefusesAPixThatIsNoFile()
{
    QTemporaryDir dir;
    const QString pix = dir.filePath(QStringLiteral("ROAD.PIX"));
    const QString backup = dir.filePath(QStringLiteral("ROAD.BAK"));
    // No second user is involved, so this test also runs without root.
    QVERIFY(::mkfifo(QFile::encodeName(pix).constData(), 0644) == 0);
    // The backup is valid, so the refusal has to come from the pipe.
    writeFileOrFail(backup, m_pix);
    const Run run = runCli({QStringLiteral("restore"), pix});
    QVERIFY2(run.exitCode == 1, qPrintable(describe(run)));
    QVERIFY2(run.err.contains("is a pipe (FIFO), not a regular file"), run.err.constData());
    // Checked by its type and not by reading, since reading from a pipe without a writer would
    // block.
    QVERIFY(S_ISFIFO(lstatOf(pix).st_mode));
    QCOMPARE(readFileOrFail(backup), m_pix);
}

void TestPlantedFiles::anyCommandPartsAFileFromItsBackup_data()
{
    QTest::addColumn<QStringList>("args"); // FILE stands for the texture
    // The real paths are not known here, because the test makes a new temporary folder for each
    // row; it puts them in for FILE and OUT.
    QTest::newRow("list") << QStringList{"list", "FILE"};
    QTest::newRow("export") << QStringList{"export", "FILE", "#0", "OUT"};
}

// As a crash between the backup's link and the rename leaves them: one file
// under both names. The next command of any kind gives the texture a file of
// its own, so a program that writes it in place later leaves the backup be.
void TestPlantedFiles::anyCommandPartsAFileFromItsBackup()
{
    QFETCH(QStringList, args);
    QTemporaryDir dir;
    const QString pix = dir.filePath(QStringLiteral("ROAD.PIX"));
    const QString backup = dir.filePath(QStringLiteral("ROAD.BAK"));
    writeFileOrFail(pix, m_pix);
    // Set before the link is made and checked again at the end: the texture's new file has to take
    // over this mode.
    QVERIFY(::chmod(QFile::encodeName(pix).constData(), 0640) == 0);
    QVERIFY(::link(QFile::encodeName(pix).constData(), QFile::encodeName(backup).constData()) == 0);
    const ino_t original = lstatOf(pix).st_ino;
    // Replaces inside each argument and minds upper and lower case, so the words "list" and
    // "export" stay as they are.
    args.replaceInStrings(QStringLiteral("FILE"), pix);
    args.replaceInStrings(QStringLiteral("OUT"), dir.filePath(QStringLiteral("out.bmp")));

    const Run run = runCli(args);
    QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));
    // The backup must keep the original inode and the texture must get the new one, not the other
    // way round.
    QCOMPARE(lstatOf(backup).st_ino, original);
    QVERIFY(lstatOf(pix).st_ino != original);
    QCOMPARE(int(lstatOf(pix).st_nlink), 1);
    QCOMPARE(int(lstatOf(pix).st_mode & 07777), 0640);
    QCOMPARE(readFileOrFail(pix), m_pix);

    // ReadWrite opens the file without truncating it, so the last four bytes are overwritten in
    // the same inode. If the two names still shared a file, XXXX would turn up in the backup as
    // well.
    QFile inPlace(pix);
    QVERIFY(inPlace.open(QIODevice::ReadWrite));
    QVERIFY(inPlace.seek(inPlace.size() - 4));
    QCOMPARE(inPlace.write("XXXX"), qint64(4));
    inPlace.close();
    QCOMPARE(readFileOrFail(backup), m_pix);
    // The new file must also leave no temporary name behind in the folder.
    QVERIFY(!filesIn(dir.path()).join(QLatin1Char(' ')).contains(QLatin1String(".tmp")));
}

QTEST_GUILESS_MAIN(TestPlantedFiles)
#include "tst_plantedfiles.moc"
