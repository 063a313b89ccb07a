// What pack writes: the file its frames make, new or forced over an old one.
#include "AuthorWorkspace.h"
#include "CliProcess.h"
#include "core/pix/PixPack.h"

#include <QTest>

using namespace quill;
using namespace quill::test;

Q_DECLARE_METATYPE(quill::PixFrame)

class TestCliPack : public QObject {
    Q_OBJECT

private slots:
    void packForceKeepsTheOldFileAsBackup();
    void packWritesWhatItsFramesMake_data();
    void packWritesWhatItsFramesMake();
};

// Forced, pack replaces a file as every change does: the old one stays as its backup.
void TestCliPack::packForceKeepsTheOldFileAsBackup()
{
    const Workspace work;
    const Run run = runCli(work.resolve({"pack", "@pix", "@pic2", "--force"}));
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(readFileOrFail(work.pix), encodePix({{"WALL.PIX", kWall}}));
    QCOMPARE(readFileOrFail(work.dir.filePath(QStringLiteral("FILE.BAK"))), encodePix(kFrames));
}

// The file pack writes a frame at a time is, byte for byte, the one the
// frames make as a whole (packFrames), new or forced over an old one, with
// frames large enough to take many writes.
void TestCliPack::packWritesWhatItsFramesMake_data()
{
    QTest::addColumn<QList<PixFrame>>("frames"); // written as PNG and BMP pictures in turn
    QTest::addColumn<bool>("force");
    QTest::newRow("one small frame, a new file") << QList<PixFrame>{patternFrame("ONE.PIX", 3, 2, 1)} << false;
    QTest::newRow("frames of mixed sizes, a new file")
        << QList<PixFrame>{patternFrame("A.PIX", 64, 64, 2), patternFrame("B.PIX", 1, 1, 3), patternFrame("C.PIX", 17, 5, 4)}
        << false;
    QTest::newRow("a large frame between small ones, a new file")
        << QList<PixFrame>{patternFrame("S1.PIX", 8, 8, 5), patternFrame("BIG.PIX", 1536, 1024, 6), patternFrame("S2.PIX", 2, 9, 7)}
        << false;
    QTest::newRow("frames of mixed sizes over the old file")
        << QList<PixFrame>{patternFrame("X.PIX", 31, 7, 8), patternFrame("Y.PIX", 640, 480, 9)} << true;
}

void TestCliPack::packWritesWhatItsFramesMake()
{
    QFETCH(QList<PixFrame>, frames);
    QFETCH(bool, force);
    const Workspace work;
    const QString target = force ? work.pix : work.out;
    QStringList args{QStringLiteral("pack"), target};
    for (const PixFrame& frame : frames) {
        const QString base = QString::fromLatin1(frame.name).chopped(4).toLower();
        const bool png = args.size() % 2 == 0;
        const QString picture = work.dir.filePath(base + (png ? QStringLiteral(".png") : QStringLiteral(".bmp")));
        writeFileOrFail(picture, png ? encodeIndexedPng(frame.image, greyTable()).value() : encodeBmp(frame.image, greyTable()));
        args.append(picture);
    }
    if (force)
        args.append(QStringLiteral("--force"));
    const Run run = runCli(args);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const Result<QByteArray> whole = packFrames(frames);
    QVERIFY2(whole, qPrintable(whole.error()));
    QCOMPARE(readFileOrFail(target), whole.value());
    QCOMPARE(readFileOrFail(target), encodePix(frames));
    if (force)
        QCOMPARE(readFileOrFail(work.dir.filePath(QStringLiteral("FILE.BAK"))), encodePix(kFrames));
    QCOMPARE(QDir(work.dir.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden), QStringList());
}

QTEST_MAIN(TestCliPack)
#include "tst_clipack.moc"
