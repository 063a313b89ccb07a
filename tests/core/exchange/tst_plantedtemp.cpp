#include "core/exchange/PixRewrite.h"
#include "RewriteFixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace quill;
using namespace quill::test;

namespace {

// Plays the second user of a shared folder who renames a temporary file away
// the moment it appears and puts a link to another file in its place: the
// first temporary file made is swapped so. With `linksWork` false, the
// backup is copied, as on a file system without hard links.
class SwappingOps : public FileOps {
public:
    SwappingOps(QString victim, bool linksWork) : m_victim(std::move(victim)), m_linksWork(linksWork) {}

    QString movedTo() const { return m_movedTo; }
    QString swapped() const { return m_swapped; }

    Result<TempFile> createTemp(const QString& target) override
    {
        Result<TempFile> temp = FileOps::createTemp(target);
        if (!temp || !m_swapped.isEmpty())
            return temp;
        m_swapped = temp->path;
        m_movedTo = temp->path + QStringLiteral(".moved");
        if (::rename(QFile::encodeName(m_swapped).constData(), QFile::encodeName(m_movedTo).constData()) != 0 ||
            ::symlink(QFile::encodeName(m_victim).constData(), QFile::encodeName(m_swapped).constData()) != 0)
            return Error{QStringLiteral("the test could not swap %1").arg(m_swapped)};
        return temp;
    }
    Result<Linked> hardLink(const QString& existing, const QString& newName) override
    {
        return m_linksWork ? FileOps::hardLink(existing, newName) : Linked::Unsupported;
    }

private:
    QString m_victim;
    bool m_linksWork;
    QString m_swapped;
    QString m_movedTo;
};

int modeOf(const QString& path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return int(info.st_mode & 07777);
}

} // namespace

// The temporary file a rewrite or a restore makes beside the texture is
// written, given its owner and permissions, and synced through the handle it
// was made with; a name that no longer holds it is never renamed into place.
class TestPlantedTemp : public QObject {
    Q_OBJECT

private slots:
    void aSwappedTemporaryFileIsNeverUsed_data();
    void aSwappedTemporaryFileIsNeverUsed();
};

void TestPlantedTemp::aSwappedTemporaryFileIsNeverUsed_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("linksWork");
    QTest::newRow("the rewrite's new file") << "rewrite" << true;
    QTest::newRow("the backup's copy, without links") << "rewrite" << false;
    QTest::newRow("the restore's copy") << "restore" << true;
}

void TestPlantedTemp::aSwappedTemporaryFileIsNeverUsed()
{
    QFETCH(QString, step);
    QFETCH(bool, linksWork);
    QTemporaryDir dir;
    const QString pix = dir.filePath(QStringLiteral("ROAD.PIX"));
    const QString backup = dir.filePath(QStringLiteral("ROAD.BAK"));
    const QString victim = dir.filePath(QStringLiteral("victim"));
    writeFileOrFail(pix, twoFramePix());
    QVERIFY(::chmod(QFile::encodeName(pix).constData(), 0644) == 0);
    if (step == QLatin1String("restore"))
        writeFileOrFail(backup, twoFramePix(5));
    writeFileOrFail(victim, "another file");
    QVERIFY(::chmod(QFile::encodeName(victim).constData(), 0600) == 0);
    const QStringList before = filesIn(dir.path());
    SwappingOps ops(victim, linksWork);

    const Status status = step == QLatin1String("restore") ? restoreFromBackup(pix, ops)
                                                           : rewriteFramePixels(pix, 0, patternImage(8, 4, 4), ops);
    QVERIFY(!ops.swapped().isEmpty());
    QVERIFY(!status.ok());
    QVERIFY2(status.error().contains(QStringLiteral("replaced by another program")), qPrintable(status.error()));
    // The file it points to was neither written, nor given the texture's permissions.
    QCOMPARE(readFileOrFail(victim), QByteArray("another file"));
    QCOMPARE(modeOf(victim), 0600);
    QCOMPARE(readFileOrFail(pix), twoFramePix());
    QVERIFY(!QFileInfo(pix).isSymLink());
    if (step == QLatin1String("restore"))
        QCOMPARE(readFileOrFail(backup), twoFramePix(5));
    // What was planted is the planter's, left where it is; what this run made is theirs to clear.
    QVERIFY(QFileInfo(ops.swapped()).isSymLink());
    QStringList after = filesIn(dir.path());
    after.removeAll(QFileInfo(ops.swapped()).fileName());
    after.removeAll(QFileInfo(ops.movedTo()).fileName());
    QCOMPARE(after, before);
}

QTEST_GUILESS_MAIN(TestPlantedTemp)
#include "tst_plantedtemp.moc"
