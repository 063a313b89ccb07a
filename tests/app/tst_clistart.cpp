#include "CliCopy.h"

#include "core/pix/BmpWriter.h"
#include "core/pix/PixWriter.h"
#include "support/Fixtures.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using namespace quill::test;

// The command line starts on Qt Core alone and takes Qt Gui's codecs from its
// module only for the commands that need them.
class TestCliStart : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void needsNoQtGui();
    void withoutItsCodecs_data();
    void withoutItsCodecs();

private:
    QTemporaryDir m_dir;
    QString m_cli; // a copy whose codecs module was taken away
    QString m_missing; // the module's path, as the failures name it
};

void TestCliStart::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_cli = copyCliInto(m_dir.filePath(QStringLiteral("install")));
    const QString bin = QFileInfo(m_cli).canonicalPath();
    m_missing = QDir::cleanPath(bin + QStringLiteral("/" QUILLMARK_CODECS_FROM_BIN "/") +
                                QFileInfo(QStringLiteral(QUILLMARK_CODECS_PATH)).fileName());
    QVERIFY(QFile::remove(m_missing));

    const PixFrame frame = patternFrame("ROAD.PIX", 6, 4);
    writeFileOrFail(m_dir.filePath(QStringLiteral("TEST.PIX")), encodePix({frame}));
    QByteArray grey(1024, '\0');
    for (int k = 0; k < 256; ++k)
        grey[4 * k] = grey[4 * k + 1] = grey[4 * k + 2] = static_cast<char>(k);
    writeFileOrFail(m_dir.filePath(QStringLiteral("road.bmp")), encodeBmp(frame.image, grey));
    // The signature is all it takes to need the PNG reader.
    writeFileOrFail(m_dir.filePath(QStringLiteral("road.png")), QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'x'));
}

// The dynamic section names every library the loader maps at the start.
void TestCliStart::needsNoQtGui()
{
    const QString readelf = QStandardPaths::findExecutable(QStringLiteral("readelf"));
    if (readelf.isEmpty())
        QSKIP("readelf (binutils) is not installed");
    QProcess process;
    process.start(readelf, {QStringLiteral("-d"), QStringLiteral(QUILLMARK_CLI_PATH)});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    QStringList needed;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const qsizetype open = line.indexOf("Shared library: [");
        if (line.contains("(NEEDED)") && open >= 0)
            needed << QString::fromLatin1(line.mid(open + 17).chopped(1));
    }
    QVERIFY2(needed.contains(QStringLiteral("libQt6Core.so.6")), qPrintable(needed.join(QLatin1Char(' '))));
    for (const QString& library : needed)
        QVERIFY2(!library.startsWith(QLatin1String("libQt6Gui")) && !library.startsWith(QLatin1String("libQt6Widgets")),
                 qPrintable(library));
}

void TestCliStart::withoutItsCodecs_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("failure"); // empty: the command works

    QTest::newRow("list") << QStringList{"list", "TEST.PIX"} << "";
    QTest::newRow("export to BMP") << QStringList{"export", "TEST.PIX", "#0", "out.bmp"} << "";
    QTest::newRow("export-set to BMP") << QStringList{"export-set", "TEST.PIX", "."} << "";
    QTest::newRow("import of an 8-bit BMP") << QStringList{"import", "TEST.PIX", "#0", "road.bmp"} << "";
    // PNG is written by the core's own encoder; reading one takes the codecs.
    QTest::newRow("export to PNG") << QStringList{"export", "TEST.PIX", "#0", "out.png"} << "";
    QTest::newRow("export with --alpha") << QStringList{"export", "TEST.PIX", "#0", "alpha.png", "--alpha"} << "";
    QTest::newRow("export-set to PNG") << QStringList{"export-set", "TEST.PIX", ".", "--png"} << "";
    QTest::newRow("import of a PNG") << QStringList{"import", "TEST.PIX", "#0", "road.png"} << "cannot read PNG pictures";
    QTest::newRow("thumbnail") << QStringList{"thumbnail", "TEST.PIX", "thumb.png", "32"} << "cannot make thumbnails";
}

void TestCliStart::withoutItsCodecs()
{
    QFETCH(QStringList, args);
    QFETCH(QString, failure);
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.start(m_cli, args);
    QVERIFY(process.waitForFinished(30000));
    const QByteArray err = process.readAllStandardError();
    if (failure.isEmpty()) {
        QVERIFY2(process.exitCode() == 0, err.constData());
        return;
    }
    QCOMPARE(process.exitCode(), 1);
#ifdef Q_OS_WIN
    // The error stream is a text stream there: its lines end as Windows' do.
    const QString lineEnd = QStringLiteral("\r\n");
#else
    const QString lineEnd = QStringLiteral("\n");
#endif
    const QByteArray reason = (failure + QStringLiteral(": %1 is missing").arg(QDir::toNativeSeparators(m_missing)) + lineEnd).toLocal8Bit();
    QVERIFY2(err.startsWith("quillmark-cli: ") && err.endsWith(reason) && err.count('\n') == 1, err.constData());
}

QTEST_GUILESS_MAIN(TestCliStart)
#include "tst_clistart.moc"
