/*
 * Runs rewrites and restores of a PIX file again and again with one file operation failing, and
 * checks what is left on disk each time. FailingOps numbers the calls passing through it; a test
 * loop makes a fresh one for failure point 1, 2, 3 and so on, and stops at the first run that
 * succeeds, which means every counted call has had its turn. After each failed pass the error
 * text, the file contents and the folder listing are compared with the state before. The last test
 * stands apart: it uses the real operations to check which leftover temporary names are cleared.
 */
#include "core/exchange/PixRewrite.h"
#include "core/exchange/RewriteSteps.h"
#include "RewriteFixtures.h"

#include <QTest>

using namespace quill;
using namespace quill::test;

namespace {

// one do its real work. A failing write leaves half its bytes behind, as a
// full disk would. With `linksWork` false, every link is refused as by a file
// system without links.
class FailingOps : public FileOps {
public:
    // failAt counts from 1 over all overridden operations together, not per kind of operation: 3
    // fails the third call, whether that is a read, a write or a rename.
    FailingOps(int failAt, bool linksWork) : m_failAt(failAt), m_linksWork(linksWork) {}

    bool failed() const { return !m_failedStep.isEmpty(); }
    // Tests search for this text in the reported error, so the number and step name tie the error
    // to this very failure. Before any failure the parentheses are empty.
    QString injected() const { return QStringLiteral("injected failure of step %1 (%2)").arg(m_failAt).arg(m_failedStep); }

    Result<FileBytes> readFile(const QString& path, Links links) override
    {
        return fails("read") ? Result<FileBytes>(Error{injected()}) : FileOps::readFile(path, links);
    }
    Result<TempFile> createTemp(const QString& target) override
    {
        return fails("create") ? Result<TempFile>(Error{injected()}) : FileOps::createTemp(target);
    }
    Status writeSynced(const TempFile& temp, const FilePieces& pieces, const WrittenPiece& written) override
    {
        // fails() advances the shared count, so each override asks it exactly once per call.
        if (!fails("write"))
            return FileOps::writeSynced(temp, pieces, written);
        // Joined first so that the cut falls at half of the whole content, wherever the piece
        // borders lie: pieces of 16 and 84 bytes leave 50 bytes in the file.
        QByteArray whole;
        for (const QByteArrayView piece : pieces)
            whole.append(piece);
        // The result of this partial write is dropped, since the step reports the injected error
        // either way.
        static_cast<void>(FileOps::writeSynced(temp, {whole.first(whole.size() / 2)}, {}));
        return Error{injected()};
    }
    Status writeStreamedSynced(const TempFile& temp, const ContentStream& content) override
    {
        if (!fails("write"))
            return FileOps::writeStreamedSynced(temp, content);
        // The first piece goes in, then the disk is full.
        bool first = true;
        // The sink refuses from the second piece on, so the content producer also meets an error
        // midway. Content of a single piece is written whole, yet the step still fails below.
        static_cast<void>(content([&](const FilePieces& pieces) -> Status {
            if (!first)
                return Error{injected()};
            first = false;
            return writeAllPieces(temp.handle, temp.path, pieces);
        }));
        return Error{injected()};
    }
    Result<Linked> hardLink(const QString& existing, const QString& newName) override
    {
        // Asked before linksWork, so the link attempt is a numbered step that can fail even where
        // links are unsupported.
        if (fails("link"))
            return Error{injected()};
        // Unsupported is a value, not an error, which lets the caller tell a file system without
        // links from a link that failed.
        return m_linksWork ? FileOps::hardLink(existing, newName) : Linked::Unsupported;
    }
    Status rename(const QString& from, const QString& to) override
    {
        return fails("rename") ? Status(Error{injected()}) : FileOps::rename(from, to);
    }
    Status remove(const QString& path) override { return fails("remove") ? Status(Error{injected()}) : FileOps::remove(path); }

private:
    bool fails(const char* step)
    {
        // Equality makes exactly one call fail. With failAt 3, calls 1 and 2 do their work, call 3
        // fails, and call 4 onwards work again, so the cleanup after a failure can still remove
        // files.
        if (++m_calls != m_failAt)
            return false;
        m_failedStep = QString::fromLatin1(step);
        return true;
    }

    int m_failAt;
    bool m_linksWork;
    int m_calls = 0;
    QString m_failedStep;
};

// A changed PIX file beside the backup of what it was, for the restores.
struct RestoreFolder {
    // Must stay the first member: the paths below are initialized from it in declaration order.
    // The folder is deleted with the struct.
    QTemporaryDir dir;
    QString pixPath = dir.filePath(QStringLiteral("ROAD.PIX"));
    QString backup = dir.filePath(QStringLiteral("ROAD.BAK"));
    QByteArray changed = twoFramePix();
    // Differs from the changed bytes, so a comparison tells whether the PIX file has been restored
    // yet.
    QByteArray kept = encodePix({patternFrame("EARLIER.PIX", 8, 4, 3)});

    RestoreFolder()
    {
        writeFileOrFail(pixPath, changed);
        writeFileOrFail(backup, kept);
    }
};

} // namespace

// Each step of a rewrite is made to fail in turn: the user's file and its
// backup must come through every one of them whole.
class TestRewriteFaults : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for
    // the one it is named after.
    void everyFailingStepKeepsTheFile_data();
    void everyFailingStepKeepsTheFile();
    void everyFailingRestoreStepKeepsTheBackup();
    void aRestoreTellsTheBackupKeptFromNothingRestored();
    void onlyTheTargetsTemporaryFilesAreCleared_data();
    void onlyTheTargetsTemporaryFilesAreCleared();
};

void TestRewriteFaults::everyFailingStepKeepsTheFile_data()
{
    QTest::addColumn<bool>("backupThere");
    QTest::addColumn<bool>("linksWork");
    QTest::addColumn<bool>("streamed"); // a whole new file made while it is written (pack --force), else an import
    QTest::newRow("backup already there") << true << true << false;
    QTest::newRow("no backup yet: linked") << false << true << false;
    QTest::newRow("no backup yet, no links: copied") << false << false << false;
    QTest::newRow("streamed, backup already there") << true << true << true;
    QTest::newRow("streamed, no backup yet: linked") << false << true << true;
    QTest::newRow("streamed, no backup yet, no links: copied") << false << false << true;
}

void TestRewriteFaults::everyFailingStepKeepsTheFile()
{
    QFETCH(bool, backupThere);
    QFETCH(bool, linksWork);
    QFETCH(bool, streamed);
    QTemporaryDir dir;
    const QString pixPath = dir.filePath(QStringLiteral("ROAD.PIX"));
    const QString backup = dir.filePath(QStringLiteral("ROAD.BAK"));
    const QString bmpPath = dir.filePath(QStringLiteral("pic.bmp"));
    const QByteArray original = twoFramePix();
    const QByteArray oldBackup = encodePix({patternFrame("EARLIER.PIX", 8, 4, 3)});
    const IndexedImage replacement = patternImage(13, 7, 6);
    writeFileOrFail(pixPath, original);
    writeFileOrFail(bmpPath, encodeBmp(replacement, greyTable()));
    if (backupThere)
        writeFileOrFail(backup, oldBackup);
    // Listed after the optional backup is written. A failed pass must bring back this exact list,
    // so neither a temporary file nor a newly made backup may remain.
    const QStringList filesBefore = filesIn(dir.path());

    // If a run makes n counted calls, passes 1 to n fail and pass n + 1 succeeds and leaves the
    // loop. Nothing is reset between passes, because the checks below prove that each failure left
    // the starting state.
    for (int failAt = 1;; ++failAt) {
        // Ends the test if an error is returned for some other reason on every pass, which would
        // otherwise loop forever.
        QVERIFY2(failAt < 100, "the import never succeeded");
        FailingOps ops(failAt, linksWork);
        const Status status = streamed ? runStreamedRewrite(ops, pixPath, [&](const ByteSink& write) {
            // Handed over in two pieces, 16 bytes and the rest, so that an injected write failure
            // strikes between them. An error from the first piece is passed on without trying the
            // second.
            const QByteArray made = encodePix({PixFrame{"NEW.PIX", replacement}});
            const Status head = write({QByteArrayView(made).first(16)});
            return head ? write({QByteArrayView(made).sliced(16)}) : head;
        }) : importBmp(pixPath, 1, bmpPath, ops);
        if (status.ok()) {
            // Success although a step failed would mean the rewrite swallowed the error.
            QVERIFY2(!ops.failed(), qPrintable(QStringLiteral("a failed %1 was not reported").arg(ops.injected())));
            break;
        }
        const QString step = ops.injected();
        QVERIFY2(status.error().contains(step), qPrintable(step + QLatin1String(" gave: ") + status.error()));
        QVERIFY2(readFileOrFail(pixPath) == original, qPrintable(step));
        QVERIFY2(filesIn(dir.path()) == filesBefore, qPrintable(step + QLatin1String(" left: ") + filesIn(dir.path()).join(QLatin1Char(' '))));
        if (backupThere)
            QVERIFY2(readFileOrFail(backup) == oldBackup, qPrintable(step));
    }
    const QByteArray after = readFileOrFail(pixPath);
    // The streamed run replaces the whole file, so all bytes are compared; the import changes
    // frame 1, so that frame's pixels are.
    if (streamed)
        QCOMPARE(after, encodePix({PixFrame{"NEW.PIX", replacement}}));
    else
        QCOMPARE(readFramePixels(after, frameOf(after, 1)).pixels, replacement.pixels);
    // An existing backup is never overwritten by the rewrite; where there was none, the new one
    // holds the bytes from before it.
    QCOMPARE(readFileOrFail(backup), backupThere ? oldBackup : original);
}

void TestRewriteFaults::everyFailingRestoreStepKeepsTheBackup()
{
    const RestoreFolder folder;
    const QTemporaryDir& dir = folder.dir;
    const QString& pixPath = folder.pixPath;
    const QString& backup = folder.backup;
    const QByteArray& changed = folder.changed;
    const QByteArray& kept = folder.kept;

    for (int failAt = 1;; ++failAt) {
        QVERIFY2(failAt < 100, "the restore never succeeded");
        FailingOps ops(failAt, true);
        const Status status = restoreFromBackup(pixPath, ops);
        if (status.ok()) {
            QVERIFY(!ops.failed());
            break;
        }
        const QString step = ops.injected();
        QVERIFY2(status.error().contains(step), qPrintable(status.error()));
        QVERIFY2(readFileOrFail(backup) == kept, qPrintable(step));
        const QByteArray now = readFileOrFail(pixPath);
        // Both contents are allowed because the failing step may come before or after the new file
        // takes the PIX name, as when deleting the backup fails last.
        QVERIFY2(now == changed || now == kept, qPrintable(step)); // whole, never a mix
        QVERIFY2(filesIn(dir.path()) == (QStringList{"ROAD.BAK", "ROAD.PIX"}), qPrintable(step + QLatin1String(" left: ") + filesIn(dir.path()).join(QLatin1Char(' '))));
        // A failed pass may already have restored the file, so the next one needs the changed
        // bytes put back.
        writeFileOrFail(pixPath, changed);
    }
    QCOMPARE(readFileOrFail(pixPath), kept);
    // A complete restore uses up its backup.
    QCOMPARE(filesIn(dir.path()), QStringList{"ROAD.PIX"});
}

// A restore that failed left the file as it was; one whose backup could not
// be deleted afterwards has restored the file, and says so apart.
void TestRewriteFaults::aRestoreTellsTheBackupKeptFromNothingRestored()
{
    const RestoreFolder f;

    // Without this flag the test would also pass if no failure point ever reached the backupKept
    // branch.
    bool sawBackupKept = false;
    for (int failAt = 1;; ++failAt) {
        QVERIFY2(failAt < 100, "the restore never succeeded");
        FailingOps ops(failAt, true);
        const Result<RestoreDone> restored = restoreBackup(f.pixPath, ops);
        const QString step = ops.injected();
        if (!restored) {
            // The backup is there on every pass, so an injected failure must not be reported as
            // Missing.
            QVERIFY2(restored.failure().kind != ErrorKind::Missing, qPrintable(step));
            QVERIFY2(readFileOrFail(f.pixPath) == f.changed || readFileOrFail(f.pixPath) == f.kept, qPrintable(step));
        } else if (restored->backupKept) {
            sawBackupKept = true;
            QVERIFY2(restored->backupKept->message.contains(QLatin1String("could not be deleted")),
                     qPrintable(restored->backupKept->message));
            QCOMPARE(readFileOrFail(f.pixPath), f.kept);
            QCOMPARE(readFileOrFail(f.backup), f.kept);
        } else {
            QVERIFY(!ops.failed());
            break;
        }
        writeFileOrFail(f.pixPath, f.changed);
    }
    QVERIFY(sawBackupKept);
    QCOMPARE(readFileOrFail(f.pixPath), f.kept);
    QCOMPARE(filesIn(f.dir.path()), QStringList{"ROAD.PIX"});
}

void TestRewriteFaults::onlyTheTargetsTemporaryFilesAreCleared_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("cleared");
    // The accepted form is a dot, the target's name, a dot, eight lower-case hex digits and
    // ".tmp". The rows expecting false each depart from it in one respect.
    QTest::newRow("the file's own") << ".CAR.PIX.0a1b2c3d.tmp" << true;
    QTest::newRow("its backup's") << ".CAR.BAK.ffffffff.tmp" << true;
    QTest::newRow("another file's") << ".CARS.PIX.0a1b2c3d.tmp" << false;
    QTest::newRow("the name without its leading dot") << "CAR.PIX.0a1b2c3d.tmp" << false;
    // This row and the next two keep the length of a genuine name, so a check of length alone
    // would not reject them.
    QTest::newRow("another first character") << "xCAR.PIX.0a1b2c3d.tmp" << false;
    QTest::newRow("no dot after the name") << ".CAR.PIXx0a1b2c3d.tmp" << false;
    QTest::newRow("another ending of the same length") << ".CAR.PIX.0a1b2c3d.tmq" << false;
    QTest::newRow("seven hex digits") << ".CAR.PIX.0a1b2c3.tmp" << false;
    QTest::newRow("nine hex digits") << ".CAR.PIX.0a1b2c3d4.tmp" << false;
    QTest::newRow("upper-case hex digits") << ".CAR.PIX.0A1B2C3D.tmp" << false;
    QTest::newRow("not hex") << ".CAR.PIX.0a1b2c3g.tmp" << false;
    QTest::newRow("another ending") << ".CAR.PIX.0a1b2c3d.tmp2" << false;
    QTest::newRow("the name in another case") << ".car.pix.0a1b2c3d.tmp" << false;
}

// What a crash left between writing a temporary file and renaming it goes;
// a user's file that only looks like one stays.
void TestRewriteFaults::onlyTheTargetsTemporaryFilesAreCleared()
{
    QFETCH(QString, name);
    QFETCH(bool, cleared);
    QTemporaryDir dir;
    writeFileOrFail(dir.filePath(name), "left");
    writeFileOrFail(dir.filePath(QStringLiteral("CAR.PIX")), "pix");
    FileOps& ops = FileOps::system();
    // CAR.BAK is passed although it does not exist: its leftovers must go even when no backup was
    // made.
    removeStaleTemps(ops, {dir.filePath(QStringLiteral("CAR.PIX")), dir.filePath(QStringLiteral("CAR.BAK"))});
    QCOMPARE(QFileInfo::exists(dir.filePath(name)), !cleared);
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("CAR.PIX"))));
}

// Provides a main() without a GUI application. The .moc file is included below because the
// Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestRewriteFaults)
#include "tst_rewritefaults.moc"
