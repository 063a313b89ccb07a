#include "core/game/SampleGame.h"
#include "core/pix/PixLayout.h"
#include "support/Fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using quill::test::readFileOrFail;

namespace {

// The keys of one group of a freedesktop key file; a key given twice is kept
// as empty, which no expected value is.
QHash<QString, QString> groupKeys(const QByteArray& file, const QString& wanted)
{
    QHash<QString, QString> keys;
    QString group;
    for (const QByteArray& raw : file.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            group = line;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (group != wanted || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        keys.insert(key, keys.contains(key) ? QString() : line.mid(equals + 1).trimmed());
    }
    return keys;
}

} // namespace

// Installs only the desktop-integration component into a scratch prefix and
// checks that what lands there works from there.
class TestPluginInstall : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void installedPluginReadsPixFiles();
    void thumbnailerEntryNamesTheCommandAndType_data();
    void thumbnailerEntryNamesTheCommandAndType();

private:
    QString installed(const QString& relative) const { return QDir(m_prefix.path()).filePath(relative); }

    QTemporaryDir m_prefix;
};

void TestPluginInstall::initTestCase()
{
#ifdef Q_OS_WIN
    QSKIP("The image plugin and the desktop's MIME entries are installed on Linux only: the Windows zip has neither");
#endif
    QVERIFY(m_prefix.isValid());
    QProcess install;
    install.start(QStringLiteral(QUILLMARK_CMAKE), {QStringLiteral("--install"), QStringLiteral(QUILLMARK_BUILD_DIR),
                                                   QStringLiteral("--prefix"), m_prefix.path(),
                                                   QStringLiteral("--component"), QStringLiteral("integration")});
    QVERIFY(install.waitForFinished(120000));
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
             install.readAllStandardOutput() + install.readAllStandardError());
}

// Where a system Qt looks when the prefix is its own, and only there: with
// that folder as the one plugin path, the installed module reads the game's files.
void TestPluginInstall::installedPluginReadsPixFiles()
{
    const QString plugins = installed(QStringLiteral(QUILLMARK_QT_PLUGIN_DIR));
    QVERIFY2(QFileInfo(plugins + QStringLiteral("/imageformats/" QUILLMARK_PLUGIN_FILE)).isFile(), qPrintable(plugins));
    QCoreApplication::setLibraryPaths({plugins});

    QTemporaryDir game;
    QVERIFY(game.isValid());
    QVERIFY(writeSampleGame(game.path()).ok());
    const QString path = QDir(game.path()).filePath(QStringLiteral("data/pixelmap/TEXTURES.PIX"));
    const FrameIndex index = indexFrames(readFileOrFail(path));
    QImageReader reader(path);
    QCOMPARE(reader.imageCount(), int(index.frames.size()));
    QVERIFY(reader.jumpToImage(3));
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), QSize(index.frames[3].rowLength, index.frames[3].height));
}

void TestPluginInstall::thumbnailerEntryNamesTheCommandAndType_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("tried only where the command line is installed") << "TryExec" << "quillmark-cli";
    QTest::newRow("input path, output path, size") << "Exec" << "quillmark-cli thumbnail %i %o %s";
    QTest::newRow("for the PIX type the program declares") << "MimeType" << "image/x-carmageddon-pix;";
}

void TestPluginInstall::thumbnailerEntryNamesTheCommandAndType()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    const QByteArray entry = readFileOrFail(installed(QStringLiteral(QUILLMARK_INSTALL_DATADIR "/thumbnailers/quillmark.thumbnailer")));
    QCOMPARE(entry, readFileOrFail(QStringLiteral(QUILLMARK_DATA_DIR "/quillmark.thumbnailer")));
    QCOMPARE(groupKeys(entry, QStringLiteral("[Thumbnailer Entry]")).value(key), value);
    if (key == QLatin1String("MimeType")) {
        // The type the program's MIME package declares, or no file manager ever asks for it.
        const QByteArray types = readFileOrFail(QStringLiteral(QUILLMARK_DATA_DIR "/quillmark-pix.xml"));
        QVERIFY(types.contains("type=\"" + value.chopped(1).toLatin1() + '"'));
    }
}

QTEST_MAIN(TestPluginInstall)
#include "tst_plugininstall.moc"
