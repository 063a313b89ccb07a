/*
 * Checks what writing the sample game does to a folder that already holds files: once over an
 * edited sample, once over a foreign program. Both tests work in a fresh temporary folder and
 * compare the bytes on disk, so a returned status alone does not pass them.
 */
#include "core/game/SampleGame.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using quill::test::readFileOrFail;
using quill::test::writeFileOrFail;

// The sample is written into folders that may hold a user's work: it never
// takes a file's bytes without leaving them somewhere.
class TestSampleGame : public QObject {
    Q_OBJECT

private slots:
    void writtenAgainKeepsAnEditAsItsBackup();
    void aFolderOfAnotherGameIsLeftAlone();
};

void TestSampleGame::writtenAgainKeepsAnEditAsItsBackup()
{
    QTemporaryDir dir;
    QVERIFY(writeSampleGame(dir.path()).ok());
    const QString textures = dir.filePath(QStringLiteral("data/pixelmap/TEXTURES.PIX"));
    const QByteArray sample = readFileOrFail(textures);
    // Flipping bits of the last byte with a non-zero mask is sure to change it while the length
    // stays the same, so the edit has to be noticed by content and not by size.
    const QByteArray edited = sample.left(sample.size() - 1) + char(sample.back() ^ 0x5a);
    writeFileOrFail(textures, edited);

    const Status again = writeSampleGame(dir.path());
    QVERIFY2(again.ok(), qPrintable(again.error()));
    QCOMPARE(readFileOrFail(textures), sample);
    QCOMPARE(readFileOrFail(dir.filePath(QStringLiteral("data/pixelmap/TEXTURES.BAK"))), edited);
    // The untouched files were left as they were: nothing else has a backup.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("data/pixelmap"))).entryList({QStringLiteral("*.BAK")}, QDir::Files),
             QStringList{QStringLiteral("TEXTURES.BAK")});
}

void TestSampleGame::aFolderOfAnotherGameIsLeftAlone()
{
    QTemporaryDir dir;
    const QString exe = dir.filePath(QStringLiteral("CARMA.EXE"));
    writeFileOrFail(exe, "MZ the real game");
    const Status written = writeSampleGame(dir.path());
    QVERIFY(!written.ok());
    QVERIFY2(written.error().contains(QLatin1String("is not the sample's")), qPrintable(written.error()));
    QCOMPARE(readFileOrFail(exe), QByteArray("MZ the real game"));
    // The refusal must leave no sample texture behind either, or the foreign folder would end up
    // with a mix of two games.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("data/pixelmap/TEXTURES.PIX"))));
}

QTEST_GUILESS_MAIN(TestSampleGame)
#include "tst_samplegame.moc"
