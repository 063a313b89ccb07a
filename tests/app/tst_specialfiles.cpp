#include "core/pix/BmpWriter.h"
#include "core/pix/Palette.h"
#include "core/pix/PixWriter.h"
#include "support/Fixtures.h"

#include "CliCopy.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace quill;
using quill::test::patternFrame;
using quill::test::patternImage;
using quill::test::readFileOrFail;
using quill::test::filesIn;
using quill::test::writeGameFolder;
using quill::test::writeFileOrFail;

namespace {

constexpr int kTimeLimitMs = 15000;
constexpr rlim_t kMemoryLimit = rlim_t(1536) << 20; // far below what reading /dev/zero would take

struct Run {
    int exitCode = -1; // -1: still running at the time limit (then killed), -2: crashed
    QByteArray out;
    QByteArray err;
};

// A copy of the program in a folder of its own (anyone may run it), so that
// a QUILLMRK.CFG beside it is the test's.
class Program {
public:
    Program()
    {
        m_path = test::copyCliInto(m_dir.path());
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
    }

    QString config() const { return QFileInfo(m_path).dir().filePath(QStringLiteral("QUILLMRK.CFG")); }

    // Under a time and a memory bound; `asUser` runs it through setpriv as nobody.
    Run run(const QStringList& args, const QString& workingDir = {}, bool asUser = false) const
    {
        QProcess process;
        if (!workingDir.isEmpty())
            process.setWorkingDirectory(workingDir);
#if !defined(__SANITIZE_ADDRESS__)
        process.setChildProcessModifier([] {
            const rlimit limit{kMemoryLimit, kMemoryLimit};
            ::setrlimit(RLIMIT_AS, &limit);
        });
#endif
        if (asUser)
            process.start(QStringLiteral("setpriv"), QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups", m_path} + args);
        else
            process.start(m_path, args);
        Run result;
        if (!process.waitForFinished(kTimeLimitMs)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

bool makeFifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
}

bool isFifo(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
}

QByteArray colourTable()
{
    return buildColourTable({}, 0, PaletteKind::Default);
}

QString describe(const Run& run)
{
    return QStringLiteral("exit %1, out %2 bytes, err: %3").arg(run.exitCode).arg(run.out.size()).arg(QString::fromLocal8Bit(run.err));
}

} // namespace

// Paths that are not plain files, on either side of the command line: what
// is read must be a regular file and is never waited on; what is written
// into a device or a pipe goes there without replacing it.
class TestSpecialFiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void inputsThatAreNotFiles_data();
    void inputsThatAreNotFiles();
    void configurationThatIsAFifo();
    void paletteThatIsAFifo();
    void exportTargets_data();
    void exportTargets();
    void exportIntoAFifo();
    void overlongFrameNameIsDamage();
    void brokenPictureGivesOneLine();
    void writeProtectedForAnotherUser_data();
    void writeProtectedForAnotherUser();

private:
    Program m_program;
    QTemporaryDir m_dir;
    QString m_pix;
    QString m_bmp;
    QByteArray m_frameBmp; // frame 0 as the export writes it
};

void TestSpecialFiles::initTestCase()
{
    m_pix = m_dir.filePath(QStringLiteral("ROAD.PIX"));
    m_bmp = m_dir.filePath(QStringLiteral("new.bmp"));
    writeFileOrFail(m_pix, encodePix({patternFrame("ROAD.PIX", 16, 16), patternFrame("ODD.PIX", 13, 7, 1)}));
    writeFileOrFail(m_bmp, encodeBmp(patternImage(16, 16, 4), colourTable()));
    m_frameBmp = encodeBmp(patternImage(16, 16), colourTable());
}

void TestSpecialFiles::inputsThatAreNotFiles_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("input"); // "zero": a link to /dev/zero; "fifo": a FIFO with no writer
    QTest::addColumn<bool>("refused");  // else passed over in silence
    QTest::newRow("list of a .pix linked to /dev/zero") << "list" << "zero" << true;
    QTest::newRow("list of a FIFO") << "list" << "fifo" << true;
    QTest::newRow("import of /dev/zero as the picture") << "import" << "zero" << true;
    QTest::newRow("import of a FIFO as the picture") << "import" << "fifo" << true;
    QTest::newRow("export-all over a tree holding a /dev/zero link") << "export-all" << "zero" << true;
    QTest::newRow("export-all over a tree holding a FIFO, which is no file") << "export-all" << "fifo" << false;
}

// Each ends at once, a refusal with one line saying what the file is;
// nothing is read until memory runs out, nothing waits for a writer.
void TestSpecialFiles::inputsThatAreNotFiles()
{
    QFETCH(QString, command);
    QFETCH(QString, input);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("tree")));
    const QString odd = dir.filePath(QStringLiteral("tree/ODD.PIX"));
    if (input == QLatin1String("zero"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), odd));
    else
        QVERIFY(makeFifo(odd));
    QVERIFY(QFile::copy(m_pix, dir.filePath(QStringLiteral("tree/GOOD.PIX"))));
    const QString pixCopy = dir.filePath(QStringLiteral("ROAD.PIX"));
    QVERIFY(QFile::copy(m_pix, pixCopy));

    QStringList args{command};
    if (command == QLatin1String("list"))
        args << odd;
    else if (command == QLatin1String("import"))
        args << pixCopy << QStringLiteral("#0") << odd;
    else
        args << dir.filePath(QStringLiteral("tree")) << dir.filePath(QStringLiteral("out"));
    const Run run = m_program.run(args);
    QVERIFY2(run.exitCode == (refused ? 1 : 0), qPrintable(describe(run)));
    QCOMPARE(run.err.count('\n'), refused ? 1 : 0);
    if (refused)
        QVERIFY2(run.err.contains("not a regular file"), run.err.constData());
    QCOMPARE(readFileOrFail(pixCopy), readFileOrFail(m_pix));
    if (command == QLatin1String("export-all"))
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("out/GOOD.PIX/ROAD.BMP"))));
}

// The windowed program reads the same file at start-up; like a damaged file,
// a FIFO holds no settings, and storing the game replaces it with a file.
void TestSpecialFiles::configurationThatIsAFifo()
{
    const Program program; // of its own, so a FIFO left by a failure here cannot stall the other tests
    QVERIFY(makeFifo(program.config()));
    QTemporaryDir out;
    const Run exported = program.run({QStringLiteral("export"), m_pix, QStringLiteral("#0"), out.filePath(QStringLiteral("f.bmp"))});
    QVERIFY2(exported.exitCode == 0, qPrintable(describe(exported)));
    QCOMPARE(readFileOrFail(out.filePath(QStringLiteral("f.bmp"))), m_frameBmp);

    QTemporaryDir game;
    writeGameFolder(game.path());
    const Run stored = program.run({QStringLiteral("set-game"), game.path()});
    QVERIFY2(stored.exitCode == 0, qPrintable(describe(stored)));
    QVERIFY(QFileInfo(program.config()).isFile());
    QVERIFY(readFileOrFail(program.config()).contains(QDir::toNativeSeparators(game.path()).toLocal8Bit()));
}

// A palette that cannot be read is grey; a FIFO in its place is one of those,
// never a wait for a writer that does not come.
void TestSpecialFiles::paletteThatIsAFifo()
{
    QTemporaryDir game;
    QVERIFY(QDir(game.path()).mkpath(QStringLiteral("data/reg/palettes")));
    QVERIFY(makeFifo(game.filePath(QStringLiteral("data/reg/palettes/drrender.pal"))));
    QTemporaryDir out;
    const Run exported = Program().run({QStringLiteral("export"), m_pix, QStringLiteral("#0"), out.filePath(QStringLiteral("f.bmp")),
                                        QStringLiteral("--game"), game.path()});
    QVERIFY2(exported.exitCode == 0, qPrintable(describe(exported)));
    QCOMPARE(readFileOrFail(out.filePath(QStringLiteral("f.bmp"))), m_frameBmp);
}

void TestSpecialFiles::exportTargets_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("png");
    QTest::newRow("a device stays a device") << "device" << false;
    QTest::newRow("- is standard output") << "-" << false;
    QTest::newRow("- is standard output, as PNG") << "-" << true;
    QTest::newRow("a link to a file: the file is written, the link stays") << "link" << false;
}

void TestSpecialFiles::exportTargets()
{
    QFETCH(QString, target);
    QFETCH(bool, png);
    const QString kind = target;
    QTemporaryDir dir;
    const QString linked = dir.filePath(QStringLiteral("real.bmp"));
    if (kind == QLatin1String("device")) {
        // Root's own node like /dev/null, so a program that would replace it harms nothing.
        target = dir.filePath(QStringLiteral("null"));
        if (::mknod(QFile::encodeName(target).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            target = QStringLiteral("/dev/null"); // not root: then /dev cannot be changed anyway
    }
    if (kind == QLatin1String("link")) {
        writeFileOrFail(linked, "old");
        target = dir.filePath(QStringLiteral("link.bmp"));
        QVERIFY(QFile::link(linked, target));
    }
    QStringList args{QStringLiteral("export"), m_pix, QStringLiteral("#0"), target};
    if (png)
        args << QStringLiteral("--png");
    const Run run = m_program.run(args, dir.path());
    QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));
    QCOMPARE(run.err, QByteArray());
    if (kind == QLatin1String("-")) {
        QVERIFY(png ? run.out.startsWith("\x89PNG") : run.out == m_frameBmp);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("-"))));
    } else if (kind == QLatin1String("device")) {
        struct stat info {};
        QVERIFY(::stat(QFile::encodeName(target).constData(), &info) == 0);
        QVERIFY(S_ISCHR(info.st_mode));
    } else {
        QVERIFY(QFileInfo(target).isSymLink());
        QCOMPARE(readFileOrFail(linked), m_frameBmp);
    }
}

// Into a FIFO the picture goes to whoever reads it; without a reader the
// export fails at once instead of waiting, and the FIFO stays.
void TestSpecialFiles::exportIntoAFifo()
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.bmp"));
    QVERIFY(makeFifo(fifo));
    const QStringList args{QStringLiteral("export"), m_pix, QStringLiteral("#0"), fifo};
    const Run unread = m_program.run(args);
    QVERIFY2(unread.exitCode == 1, qPrintable(describe(unread)));
    QVERIFY2(unread.err.contains("nothing is reading"), unread.err.constData());

    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    const Run read = m_program.run(args); // the frame fits the pipe's buffer
    QByteArray received(m_frameBmp.size() + 100, '\0');
    const ssize_t got = ::read(reader, received.data(), size_t(received.size()));
    ::close(reader);
    QVERIFY2(read.exitCode == 0, qPrintable(describe(read)));
    QCOMPARE(received.left(qsizetype(std::max<ssize_t>(got, 0))), m_frameBmp);
    QVERIFY(isFifo(fifo));
}

// A name that runs past the scan bound hides the frames after it: the frames
// before it are listed and the command fails.
void TestSpecialFiles::overlongFrameNameIsDamage()
{
    const QString path = m_dir.filePath(QStringLiteral("LONGNAME.PIX"));
    const QByteArray good = encodePix({patternFrame("FIRST.PIX", 2, 2), patternFrame("X", 2, 2, 1), patternFrame("LAST.PIX", 2, 2, 2)});
    const FrameIndex index = indexFrames(good);
    QCOMPARE(index.frames.size(), 3);
    const qint64 secondName = index.frames[1].offset + 10;
    writeFileOrFail(path, good.left(secondName) + QByteArray(300, 'N') + good.mid(secondName + 1));
    const Run run = m_program.run({QStringLiteral("list"), path});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QByteArray("0\tFIRST.PIX\t2x2\n"));
    QCOMPARE(run.err.count('\n'), 1);
}

// A PNG whose chunks are whole but whose pixel data is not: the decoder's
// own complaint ("libpng error: ...") stays off the terminal.
void TestSpecialFiles::brokenPictureGivesOneLine()
{
    QImage picture(16, 16, QImage::Format_Indexed8);
    picture.setColorTable(QList<QRgb>(256, qRgb(1, 2, 3)));
    picture.fill(7);
    const QString png = m_dir.filePath(QStringLiteral("broken.png"));
    QVERIFY(picture.save(png, "PNG"));
    QByteArray bytes = readFileOrFail(png);
    const qsizetype idat = bytes.indexOf("IDAT");
    QVERIFY(idat > 0);
    bytes[idat + 6] = char(0xff); // a deflate block of an invalid type; the CRC is made to match below
    quint32 crc = 0xFFFFFFFFu;
    const qsizetype length = qsizetype(quint8(bytes[idat - 4])) << 24 | quint8(bytes[idat - 3]) << 16 | quint8(bytes[idat - 2]) << 8 | quint8(bytes[idat - 1]);
    for (qsizetype i = idat; i < idat + 4 + length; ++i) {
        crc ^= quint8(bytes[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    crc ^= 0xFFFFFFFFu;
    for (int k = 0; k < 4; ++k)
        bytes[idat + 4 + length + k] = char(crc >> (24 - 8 * k));
    writeFileOrFail(png, bytes);
    const QString pix = m_dir.filePath(QStringLiteral("PNGTARGET.PIX"));
    QVERIFY(QFile::copy(m_pix, pix));
    const Run run = m_program.run({QStringLiteral("import"), pix, QStringLiteral("#0"), png});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.count('\n') == 1 && run.err.startsWith("quillmark-cli: "), run.err.constData());
}

void TestSpecialFiles::writeProtectedForAnotherUser_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("ownedByUser");
    QTest::addColumn<bool>("refused");
    QTest::newRow("the user's own file, mode 444") << 0444 << true << true;
    QTest::newRow("another user's file, mode 644") << 0644 << false << true;
    QTest::newRow("the user's own file, mode 644, is changed") << 0644 << true << false;
}

// Root may write any file, so this runs the program as the user nobody, in a
// folder that nobody may write in; a refusal makes nothing beside the file.
void TestSpecialFiles::writeProtectedForAnotherUser()
{
    QFETCH(int, mode);
    QFETCH(bool, ownedByUser);
    QFETCH(bool, refused);
    if (::geteuid() != 0)
        QSKIP("running the program as another user needs root");
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setpriv is not installed, so the program cannot run as another user");
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    QVERIFY(::chown(folder.constData(), 65534, 65534) == 0);
    const QString pix = dir.filePath(QStringLiteral("ROAD.PIX"));
    const QString bmp = dir.filePath(QStringLiteral("new.bmp"));
    QVERIFY(QFile::copy(m_pix, pix) && QFile::copy(m_bmp, bmp));
    QVERIFY(::chmod(QFile::encodeName(bmp).constData(), 0644) == 0);
    if (ownedByUser)
        QVERIFY(::chown(QFile::encodeName(pix).constData(), 65534, 65534) == 0);
    QVERIFY(::chmod(QFile::encodeName(pix).constData(), mode_t(mode)) == 0);

    const Run run = m_program.run({QStringLiteral("import"), pix, QStringLiteral("#0"), bmp}, dir.path(), true);
    struct stat after {};
    QVERIFY(::stat(QFile::encodeName(pix).constData(), &after) == 0);
    QCOMPARE(int(after.st_mode & 07777), mode);
    QCOMPARE(int(after.st_uid), ownedByUser ? 65534 : 0);
    const QStringList names = filesIn(dir.path());
    if (!refused) {
        QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));
        QVERIFY(readFileOrFail(pix) != readFileOrFail(m_pix));
        QCOMPARE(names, (QStringList{"ROAD.BAK", "ROAD.PIX", "new.bmp"}));
        return;
    }
    QVERIFY2(run.exitCode == 1, qPrintable(describe(run)));
    QVERIFY2(run.err.contains("is write-protected"), run.err.constData());
    QCOMPARE(readFileOrFail(pix), readFileOrFail(m_pix));
    QCOMPARE(names, (QStringList{"ROAD.PIX", "new.bmp"}));
}

QTEST_GUILESS_MAIN(TestSpecialFiles)
#include "tst_specialfiles.moc"
