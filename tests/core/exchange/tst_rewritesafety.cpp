#include "core/exchange/FileLock.h"
#include "support/SymbolicLinks.h"
#include "core/exchange/PixRewrite.h"
#include "core/exchange/RewriteTarget.h"
#include "core/pix/FileIo.h"
#include "RewriteFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <thread>

#include <sys/stat.h>
#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

using namespace quill;
using namespace quill::test;

namespace {

// The real operations, with a short wait for a file another writer holds.
class ImpatientOps : public FileOps {
public:
    std::chrono::milliseconds lockWait() const override { return std::chrono::milliseconds(150); }
};

// The real operations on a file system that takes no hard links (FAT, many
// network shares, or the backup's folder on another device).
class NoLinkOps : public FileOps {
public:
    Result<Linked> hardLink(const QString&, const QString&) override { return Linked::Unsupported; }
};

#ifdef Q_OS_WIN
// Held as the window holds the file it shows: its bytes mapped, no handle
// kept, so that the file can still be replaced.
class HeldOpen {
public:
    explicit HeldOpen(const QString& path)
    {
        if (Result<FileBytes> held = FileBytes::open(path); held.ok())
            m_bytes.emplace(std::move(held).value());
    }
    bool isOpen() const { return m_bytes.has_value(); }

private:
    std::optional<FileBytes> m_bytes;
};

// What the checks read of a file: Windows tells its file number and count of
// names through the handle, and only the write bit of a mode.
struct FileFacts {
    quint64 st_ino = 0;
    quint32 st_nlink = 0;
    int st_mode = 0;
};

FileFacts statOf(const QString& path)
{
    FileFacts facts;
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    const HANDLE file = ::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    if (file != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(file, &info)) {
        facts.st_ino = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        facts.st_nlink = info.nNumberOfLinks;
        const bool plain = (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
        facts.st_mode = (plain ? S_IFREG : 0) | 0444 | ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0 : 0200);
    }
    if (file != INVALID_HANDLE_VALUE)
        ::CloseHandle(file);
    return facts;
}

// The one permission a Windows file keeps: whether its owner may write it.
int keptMode(int mode)
{
    return mode & 0200;
}
#else
class HeldOpen {
public:
    explicit HeldOpen(const QString& path) : m_file(path) { m_open = m_file.open(QIODevice::ReadOnly); }
    bool isOpen() const { return m_open; }

private:
    QFile m_file;
    bool m_open = false;
};

struct stat statOf(const QString& path)
{
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

int keptMode(int mode)
{
    return mode & 07777;
}
#endif

Result<FileLock> holdLockOf(const QString& pix)
{
    const Result<RewriteTarget> target = rewriteTarget(pix);
    if (!target)
        return Error{target.error()};
    return FileLock::acquire(target->lock, pix, std::chrono::milliseconds(0));
}

} // namespace

// What keeps a rewrite from hurting a file it should not touch: another
// writer at work, a twin name sharing the backup, a write-protected file, a
// link, a name without extension.
class TestRewriteSafety : public QObject {
    Q_OBJECT

private slots:
    void aHeldFileIsInUse_data();
    void aHeldFileIsInUse();
    void aWriterWaitsForTheOneBefore();
    void refusalsMakeNothing_data();
    void refusalsMakeNothing();
    void neighboursOfOtherKindsDoNotStopIt_data();
    void neighboursOfOtherKindsDoNotStopIt();
    void replacedFileKeepsModeAndOwner_data();
    void replacedFileKeepsModeAndOwner();
    void throughALinkTheTargetChanges();
    void nameWithoutExtensionStaysInItsFolder();
    void firstBackupKeepsTheOriginal_data();
    void firstBackupKeepsTheOriginal();
    void onlyAnOldWorkingCopyIsCleared_data();
    void onlyAnOldWorkingCopyIsCleared();
};

void TestRewriteSafety::aHeldFileIsInUse_data()
{
    QTest::addColumn<bool>("restore");
    QTest::addColumn<bool>("stale"); // a lock file a crashed holder left, with longer lines than this one's
    QTest::newRow("rewrite") << false << false;
    QTest::newRow("restore") << true << false;
    QTest::newRow("rewrite, the lock file taken over from a crashed holder") << false << true;
}

void TestRewriteSafety::aHeldFileIsInUse()
{
    QFETCH(bool, restore);
    QFETCH(bool, stale);
    QTemporaryDir dir;
    const QString pix = dir.filePath(QStringLiteral("ROAD.PIX"));
    writeFileOrFail(pix, twoFramePix());
    writeFileOrFail(dir.filePath(QStringLiteral("ROAD.BAK")), twoFramePix(5));
    // Never truncated: the new holder's lines go over the old ones.
    if (stale)
        writeFileOrFail(dir.filePath(QStringLiteral(".ROAD.lock")), "123456789012\na-program-with-a-much-longer-name\nsomewhere\n");
    ImpatientOps ops;
    {
        Result<FileLock> held = holdLockOf(pix);
        QVERIFY2(held.ok(), qPrintable(held.error()));
        const QStringList before = filesIn(dir.path());
        const Status status = restore ? restoreFromBackup(pix, ops) : rewriteFramePixels(pix, 1, patternImage(13, 7, 9), ops);
        QVERIFY(!status.ok());
        QVERIFY2(status.error().contains(QLatin1String("in use")), qPrintable(status.error()));
        // The holder says who it is, for the user to find it.
        const QString holder = QStringLiteral("(%1, process %2)").arg(QCoreApplication::applicationName()).arg(QCoreApplication::applicationPid());
        QVERIFY2(status.error().contains(holder), qPrintable(status.error()));
        QCOMPARE(readFileOrFail(pix), twoFramePix());
        QCOMPARE(readFileOrFail(dir.filePath(QStringLiteral("ROAD.BAK"))), twoFramePix(5));
        QCOMPARE(filesIn(dir.path()), before);
    }
    // Once the other writer is done, the same call goes through and the lock goes with it.
    const Status again = restore ? restoreFromBackup(pix, ops) : rewriteFramePixels(pix, 1, patternImage(13, 7, 9), ops);
    QVERIFY2(again.ok(), qPrintable(again.error()));
    QCOMPARE(filesIn(dir.path()), restore ? QStringList{"ROAD.PIX"} : (QStringList{"ROAD.BAK", "ROAD.PIX"}));
}

void TestRewriteSafety::aWriterWaitsForTheOneBefore()
{
    QTemporaryDir dir;
    const QString pix = dir.filePath(QStringLiteral("ROAD.PIX"));
    writeFileOrFail(pix, twoFramePix());
    std::optional<Result<FileLock>> held(holdLockOf(pix));
    QVERIFY(held->ok());
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        held.reset();
    });
    QElapsedTimer timer;
    timer.start();
    const Status status = rewriteFramePixels(pix, 0, patternImage(8, 4, 7));
    const qint64 waited = timer.elapsed();
    release.join();
    QVERIFY2(status.ok(), qPrintable(status.error()));
    QVERIFY2(waited >= 250, qPrintable(QString::number(waited)));
    QCOMPARE(readFramePixels(readFileOrFail(pix), indexFrames(readFileOrFail(pix)).frames[0]).pixels, patternImage(8, 4, 7).pixels);
}

void TestRewriteSafety::refusalsMakeNothing_data()
{
    QTest::addColumn<QString>("twin");   // another file in the folder; empty for none
    QTest::addColumn<int>("mode");       // of ROAD.pix
    QTest::addColumn<bool>("relative");  // ROAD.pix named from its own folder
    QTest::addColumn<QString>("expected");
    QTest::newRow("twin name differing in case") << "ROAD.PIX" << 0644 << false << "letter case";
    QTest::newRow("twin differing in the stem's case") << "Road.pix" << 0644 << false << "letter case";
    QTest::newRow("another PIX file of another extension") << "ROAD.DAT" << 0644 << false << "share one backup";
    QTest::newRow("another PIX file of another extension, by a relative path") << "ROAD.DAT" << 0644 << true << "share one backup";
    QTest::newRow("another PIX file without extension") << "road" << 0644 << false << "share one backup";
    QTest::newRow("write-protected file") << "" << 0444 << false << "write-protected";
}

// Nothing is made beside the file, the file and an existing backup stay as
// they were, for a rewrite and for a restore alike.
void TestRewriteSafety::refusalsMakeNothing()
{
    QFETCH(QString, twin);
    QFETCH(int, mode);
    QFETCH(bool, relative);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString pix = dir.filePath(QStringLiteral("ROAD.pix"));
    const QString named = relative ? QStringLiteral("ROAD.pix") : pix;
    const QString current = QDir::currentPath();
    QVERIFY(QDir::setCurrent(relative ? dir.path() : current));
    const auto back = qScopeGuard([&] { QDir::setCurrent(current); });
    const QString backup = dir.filePath(QStringLiteral("ROAD.BAK"));
    writeFileOrFail(pix, twoFramePix());
    writeFileOrFail(backup, twoFramePix(3)); // for the twin's case: the other file's backup
    if (!twin.isEmpty() && twin.compare(QStringLiteral("ROAD.pix"), Qt::CaseInsensitive) == 0 && QFileInfo::exists(dir.filePath(twin)))
        QSKIP("This file system does not tell names apart by case: the twin would be the file itself");
    if (!twin.isEmpty())
        writeFileOrFail(dir.filePath(twin), twoFramePix(6));
    QVERIFY(::chmod(QFile::encodeName(pix).constData(), mode_t(mode)) == 0);
    const QStringList before = filesIn(dir.path());

    for (const bool restore : {false, true}) {
        const Status status = restore ? restoreFromBackup(named) : rewriteFramePixels(named, 1, patternImage(13, 7, 9));
        QVERIFY(!status.ok());
        QVERIFY2(status.error().contains(expected), qPrintable(status.error()));
        QCOMPARE(readFileOrFail(pix), twoFramePix());
        QCOMPARE(readFileOrFail(backup), twoFramePix(3));
        QCOMPARE(filesIn(dir.path()), before);
        QCOMPARE(keptMode(int(statOf(pix).st_mode)), keptMode(mode));
    }
}

void TestRewriteSafety::neighboursOfOtherKindsDoNotStopIt_data()
{
    QTest::addColumn<QString>("neighbour");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("a picture exported beside it") << "ROAD.BMP" << QByteArray("BM not a PIX file");
    QTest::newRow("a PIX file of another name") << "ROADS.PIX" << twoFramePix(6);
    QTest::newRow("a folder of the same stem") << "ROAD.DIR" << QByteArray();
}

// Only a PIX file could share the backup; a file of another kind beside it
// is never rewritten, and a folder has no backup.
void TestRewriteSafety::neighboursOfOtherKindsDoNotStopIt()
{
    QFETCH(QString, neighbour);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString pix = dir.filePath(QStringLiteral("ROAD.pix"));
    writeFileOrFail(pix, twoFramePix());
    if (bytes.isEmpty())
        QVERIFY(QDir(dir.path()).mkdir(neighbour));
    else
        writeFileOrFail(dir.filePath(neighbour), bytes);
    const Status status = rewriteFramePixels(pix, 1, patternImage(13, 7, 9));
    QVERIFY2(status.ok(), qPrintable(status.error()));
    QCOMPARE(readFileOrFail(dir.filePath(QStringLiteral("ROAD.BAK"))), twoFramePix());
}

void TestRewriteSafety::replacedFileKeepsModeAndOwner_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("otherOwner"); // nobody:nogroup, which only root can give
    QTest::newRow("readable by the group only") << 0640 << false;
    QTest::newRow("writable by the group, not the owner") << 0464 << false;
    QTest::newRow("owned by another user and group") << 0664 << true;
}

void TestRewriteSafety::replacedFileKeepsModeAndOwner()
{
    QFETCH(int, mode);
    QFETCH(bool, otherOwner);
#ifdef Q_OS_WIN
    Q_UNUSED(mode);
    Q_UNUSED(otherOwner);
    QSKIP("Windows files have no owner and group of this kind, nor permission bits");
#else
    if (::geteuid() != 0 && (otherOwner || (mode & 0200) == 0))
        QSKIP("only root can change a file it does not own, or own one it may not write");
    QTemporaryDir dir;
    const QString pix = dir.filePath(QStringLiteral("ROAD.PIX"));
    writeFileOrFail(pix, twoFramePix());
    const QByteArray name = QFile::encodeName(pix);
    if (otherOwner)
        QVERIFY(::chown(name.constData(), 65534, 65534) == 0);
    QVERIFY(::chmod(name.constData(), mode_t(mode)) == 0);
    const struct stat before = statOf(pix);
    QFile original(pix);
    QVERIFY(original.open(QIODevice::ReadOnly)); // keeps its inode from being used again

    for (const bool restore : {false, true}) {
        QVERIFY(restore ? restoreFromBackup(pix).ok() : rewriteFramePixels(pix, 1, patternImage(13, 7, 9)).ok());
        const struct stat after = statOf(pix);
        QVERIFY(after.st_ino != before.st_ino); // really replaced, not written in place
        QCOMPARE(int(after.st_mode & 07777), mode);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
    }
#endif
}

void TestRewriteSafety::throughALinkTheTargetChanges()
{
    QUILLMARK_NEEDS_SYMBOLIC_LINKS();
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("real")) && QDir(dir.path()).mkpath(QStringLiteral("links")));
    const QString real = dir.filePath(QStringLiteral("real/ROAD.PIX"));
    const QString link = dir.filePath(QStringLiteral("links/ROAD.PIX"));
    writeFileOrFail(real, twoFramePix());
    QVERIFY(QFile::link(QStringLiteral("../real/ROAD.PIX"), link));

    const Status status = rewriteFramePixels(link, 1, patternImage(13, 7, 9));
    QVERIFY2(status.ok(), qPrintable(status.error()));
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(readFileOrFail(real) != twoFramePix());
    QCOMPARE(readFileOrFail(dir.filePath(QStringLiteral("real/ROAD.BAK"))), twoFramePix());
    QCOMPARE(filesIn(dir.filePath(QStringLiteral("links"))), QStringList{"ROAD.PIX"});

    QVERIFY(restoreFromBackup(link).ok());
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readFileOrFail(real), twoFramePix());
    QCOMPARE(filesIn(dir.filePath(QStringLiteral("real"))), QStringList{"ROAD.PIX"});
}

// "textures/a" once had its backup named "textur.BAK" in the folder above,
// and the rewrite deleted a "textur.OLD" found there.
void TestRewriteSafety::nameWithoutExtensionStaysInItsFolder()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("textures")));
    const QString pix = dir.filePath(QStringLiteral("textures/a"));
    const QString neighbour = dir.filePath(QStringLiteral("textur.OLD"));
    writeFileOrFail(pix, twoFramePix());
    writeFileOrFail(neighbour, "someone else's file");

    QVERIFY(rewriteFramePixels(pix, 0, patternImage(8, 4, 4)).ok());
    QCOMPARE(readFileOrFail(dir.filePath(QStringLiteral("textures/a.BAK"))), twoFramePix());
    QCOMPARE(filesIn(dir.filePath(QStringLiteral("textures"))), (QStringList{"a", "a.BAK"}));
    QCOMPARE(filesIn(dir.path()), QStringList{"textur.OLD"});
    QCOMPARE(readFileOrFail(neighbour), QByteArray("someone else's file"));
    QVERIFY(restoreFromBackup(pix).ok());
    QCOMPARE(readFileOrFail(pix), twoFramePix());
}

void TestRewriteSafety::firstBackupKeepsTheOriginal_data()
{
    QTest::addColumn<bool>("linksWork");
    QTest::addColumn<bool>("nameTaken"); // ROAD.BAK is a link to nothing, which the program did not make
    QTest::addColumn<bool>("sameInode");  // the backup is the original file itself under a second name
    QTest::newRow("links work: the original under a second name") << true << false << true;
    QTest::newRow("no links on this file system: a copy") << false << false << false;
    QTest::newRow("the name taken by a dangling link: refused, nothing changed") << true << true << false;
}

// Whether linked or copied, the backup holds the original's bytes once the
// rewrite has put a new file under the PIX name, and is no longer that name.
void TestRewriteSafety::firstBackupKeepsTheOriginal()
{
    QFETCH(bool, linksWork);
    QFETCH(bool, nameTaken);
    QFETCH(bool, sameInode);
    QTemporaryDir dir;
    const QString pix = dir.filePath(QStringLiteral("ROAD.PIX"));
    const QString backup = dir.filePath(QStringLiteral("ROAD.BAK"));
    writeFileOrFail(pix, twoFramePix());
    if (nameTaken) {
        QUILLMARK_NEEDS_SYMBOLIC_LINKS();
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone.PIX")), backup));
    }
    const auto original = statOf(pix);
    const HeldOpen keepOpen(pix);
    QVERIFY(keepOpen.isOpen()); // keeps the original's inode from being used again
    NoLinkOps noLinks;
    FileOps& ops = linksWork ? FileOps::system() : noLinks;

    const Status status = rewriteFramePixels(pix, 1, patternImage(13, 7, 9), ops);
    if (nameTaken) {
        // Another user's link there would lead a restore to whatever it names.
        QVERIFY(!status.ok());
        QVERIFY2(status.error().contains(QStringLiteral("ROAD.BAK is not a backup this program made: it is a link")), qPrintable(status.error()));
        QCOMPARE(readFileOrFail(pix), twoFramePix());
        QCOMPARE(statOf(pix).st_ino, original.st_ino);
        QVERIFY(QFileInfo(backup).isSymLink());
        return;
    }
    QVERIFY2(status.ok(), qPrintable(status.error()));
    const auto made = statOf(backup);
    QVERIFY(S_ISREG(made.st_mode));
    QCOMPARE(made.st_ino == original.st_ino, sameInode);
    QCOMPARE(int(made.st_nlink), 1);
    QCOMPARE(readFileOrFail(backup), twoFramePix());
    QVERIFY(statOf(pix).st_ino != original.st_ino);
    QVERIFY(readFileOrFail(pix) != twoFramePix());

    // A later rewrite leaves the backup alone, inode and all.
    QVERIFY(rewriteFramePixels(pix, 0, patternImage(8, 4, 4), ops).ok());
    QCOMPARE(statOf(backup).st_ino, made.st_ino);
    QCOMPARE(readFileOrFail(backup), twoFramePix());
    QCOMPARE(filesIn(dir.path()), (QStringList{"ROAD.BAK", "ROAD.PIX"}));
}

void TestRewriteSafety::onlyAnOldWorkingCopyIsCleared_data()
{
    QTest::addColumn<QString>("kind"); // of what is named ROAD.OLD: "copy", "other" or "link"
    QTest::addColumn<bool>("cleared");
    QTest::newRow("a working copy an older version left") << "copy" << true;
    QTest::newRow("someone's file that is no PIX file") << "other" << false;
    QTest::newRow("a link to a PIX file elsewhere") << "link" << false;
}

// Older versions made ROAD.OLD for every rewrite, and a crash could leave it;
// a rewrite or a restore clears it, and nothing else of that name.
void TestRewriteSafety::onlyAnOldWorkingCopyIsCleared()
{
    QFETCH(QString, kind);
    QFETCH(bool, cleared);
    if (kind == QLatin1String("link"))
        QUILLMARK_NEEDS_SYMBOLIC_LINKS();
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("game")));
    const QString pix = dir.filePath(QStringLiteral("game/ROAD.PIX"));
    const QString old = dir.filePath(QStringLiteral("game/ROAD.OLD"));
    const QString elsewhere = dir.filePath(QStringLiteral("keep.PIX"));
    writeFileOrFail(elsewhere, twoFramePix(4));

    for (const bool restore : {false, true}) {
        writeFileOrFail(pix, twoFramePix());
        if (restore)
            writeFileOrFail(dir.filePath(QStringLiteral("game/ROAD.BAK")), twoFramePix(2));
        QFile::remove(old);
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(elsewhere, old));
        else
            writeFileOrFail(old, kind == QLatin1String("copy") ? twoFramePix(1) : QByteArray("notes on the road textures"));

        const Status status = restore ? restoreFromBackup(pix) : rewriteFramePixels(pix, 1, patternImage(13, 7, 9));
        QVERIFY2(status.ok(), qPrintable(status.error()));
        QCOMPARE(QFileInfo::exists(old) || QFileInfo(old).isSymLink(), !cleared);
        if (kind == QLatin1String("other"))
            QCOMPARE(readFileOrFail(old), QByteArray("notes on the road textures"));
        QCOMPARE(readFileOrFail(elsewhere), twoFramePix(4));
    }
}

QTEST_GUILESS_MAIN(TestRewriteSafety)
#include "tst_rewritesafety.moc"
