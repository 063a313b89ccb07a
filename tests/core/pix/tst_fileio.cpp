#include "core/pix/FileIo.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;

class TestFileIo : public QObject {
    Q_OBJECT

private slots:
    void refusesFilesAboveTheLimit();
    void atomicWriteReplacesAndLeavesNothingBehind_data();
    void atomicWriteReplacesAndLeavesNothingBehind();
    void atomicWriteIntoAMissingFolderFails();
    void fileBytesShowTheFile_data();
    void fileBytesShowTheFile();
};

void TestFileIo::refusesFilesAboveTheLimit()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.pix"));
    test::writeFileOrFail(path, QByteArray(101, 'x'));
    QVERIFY(readWholeFile(path, 101).ok());
    const Result<QByteArray> refused = readWholeFile(path, 100);
    QVERIFY(!refused.ok());
    QVERIFY2(refused.error().contains(QLatin1String("101 bytes")), qPrintable(refused.error()));
}

void TestFileIo::atomicWriteReplacesAndLeavesNothingBehind_data()
{
    QTest::addColumn<int>("durability");
    QTest::newRow("synced") << int(Durability::Synced);
    QTest::newRow("unsynced") << int(Durability::Unsynced);
}

void TestFileIo::atomicWriteReplacesAndLeavesNothingBehind()
{
    QFETCH(int, durability);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bmp"));
    test::writeFileOrFail(path, QByteArray(5000, 'o'));
    QVERIFY(writeFileAtomically(path, "new", Durability(durability)).ok());
    QCOMPARE(test::readFileOrFail(path), QByteArray("new"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.bmp"});
}

void TestFileIo::atomicWriteIntoAMissingFolderFails()
{
    QTemporaryDir dir;
    for (Durability durability : {Durability::Synced, Durability::Unsynced}) {
        const Status written = writeFileAtomically(dir.filePath(QStringLiteral("no/such/out.bmp")), "x", durability);
        QVERIFY(!written.ok());
        QVERIFY(!written.error().isEmpty());
    }
}

void TestFileIo::fileBytesShowTheFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("a file") << QByteArray("PIX bytes\0with a zero", 22);
    QTest::newRow("an empty file") << QByteArray();
}

void TestFileIo::fileBytesShowTheFile()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.pix"));
    test::writeFileOrFail(path, content);
    const Result<FileBytes> file = FileBytes::open(path);
    QVERIFY(file.ok());
    QCOMPARE(file->view().toByteArray(), content);
    QCOMPARE(file->bytes(), content);
    QVERIFY(!FileBytes::open(dir.filePath(QStringLiteral("missing.pix"))).ok());
}

QTEST_GUILESS_MAIN(TestFileIo)
#include "tst_fileio.moc"
