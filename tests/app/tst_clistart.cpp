#include "CliCopy.h"

#include "core/exchange/PictureCodecs.h"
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
    void withBrokenCodecs_data();
    void withBrokenCodecs();

private:
    QTemporaryDir m_dir;
    QString m_cli; // a copy whose codecs module was taken away
    QString m_missing; // the module's path, as the failures name it

    QByteArray failureOf(const QString& program, const QStringList& args);
};

void TestCliStart::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The module is deleted from a copy, so the build itself stays whole for other tests.
    m_cli = copyCliInto(m_dir.filePath(QStringLiteral("install")));
    // The failure message is compared with this path as text, so the path has to be in its
    // plainest form. canonicalPath resolves symbolic links, and cleanPath folds a step such as
    // bin/../lib into lib.
    const QString bin = QFileInfo(m_cli).canonicalPath();
    m_missing = QDir::cleanPath(bin + QStringLiteral("/" QUILLMARK_CODECS_FROM_BIN "/") +
                                QFileInfo(QStringLiteral(QUILLMARK_CODECS_PATH)).fileName());
    // remove fails when no file is there, so this also proves that the path was worked out
    // correctly.
    QVERIFY(QFile::remove(m_missing));

    const PixFrame frame = patternFrame("ROAD.PIX", 6, 4);
    writeFileOrFail(m_dir.filePath(QStringLiteral("TEST.PIX")), encodePix({frame}));
    // 256 colours of four bytes each, the fourth left at zero. Colour 200 fills bytes 800 to 802
    // with the value 200.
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
    // Looks at the built program, not the copy: what it is linked to does not depend on the
    // deleted module.
    process.start(readelf, {QStringLiteral("-d"), QStringLiteral(QUILLMARK_CLI_PATH)});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    QStringList needed;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const qsizetype open = line.indexOf("Shared library: [");
        // The text searched for is 17 characters long, so the name starts 17 after it, and
        // chopped(1) drops the closing bracket: [libQt6Core.so.6] gives libQt6Core.so.6.
        if (line.contains("(NEEDED)") && open >= 0)
            needed << QString::fromLatin1(line.mid(open + 17).chopped(1));
    }
    // Guards the loop below, which would pass without checking anything if no name had been read
    // from the output.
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

// The error stream of the program run on `args` in the test's folder, once
// it has failed as a command does.
QByteArray TestCliStart::failureOf(const QString& program, const QStringList& args)
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.start(program, args);
    if (!process.waitForFinished(30000))
        return "(did not end)";
    const QByteArray err = process.readAllStandardError();
    return process.exitCode() == 1 ? err : "(ended with " + QByteArray::number(process.exitCode()) + ") " + err;
}

// The one line a command that needs the codecs fails with, `reason` naming
// the module at `module`.
static QByteArray codecsFailure(const QString& failure, const QString& module, const QString& reason)
{
#ifdef Q_OS_WIN
    // The error stream is a text stream there: its lines end as Windows' do.
    const QString lineEnd = QStringLiteral("\r\n");
#else
    const QString lineEnd = QStringLiteral("\n");
#endif
    return (QStringLiteral("quillmark-cli: ") + failure + QStringLiteral(": ") + QDir::toNativeSeparators(module) +
            QLatin1Char(' ') + reason + lineEnd)
        .toLocal8Bit();
}

void TestCliStart::withoutItsCodecs()
{
    QFETCH(QStringList, args);
    QFETCH(QString, failure);
    if (failure.isEmpty()) {
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        process.start(m_cli, args);
        QVERIFY(process.waitForFinished(30000));
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
        return;
    }
    QCOMPARE(failureOf(m_cli, args), codecsFailure(failure, m_missing, QStringLiteral("is missing")));
}

// A module of this name that is not this build's: the command that needs it
// fails with a line that says which, and none of its code is run.
void TestCliStart::withBrokenCodecs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

    QTest::newRow("bytes of no program") << "garbage" << "is not a codecs module of quillmark-cli";
    QTest::newRow("another program library") << "core library" << "is not a codecs module of quillmark-cli";
    QTest::newRow("the module of another version") << "other version" << "comes from another build of quillmark-cli";
}

void TestCliStart::withBrokenCodecs()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString cli = copyCliInto(m_dir.filePath(kind));
    const QString module = QDir::cleanPath(QFileInfo(cli).canonicalPath() + QStringLiteral("/" QUILLMARK_CODECS_FROM_BIN "/") +
                                           QFileInfo(QStringLiteral(QUILLMARK_CODECS_PATH)).fileName());
    QByteArray bytes = readFileOrFail(module);
    if (kind == QLatin1String("garbage")) {
        bytes = QByteArray(4096, 'x');
    } else if (kind == QLatin1String("core library")) {
        bytes = readFileOrFail(QStringLiteral(QUILLMARK_CORE_PATH));
    } else {
        // The interface's name, as the plugin's metadata and its code carry
        // it, with its last letter (of the version) changed.
        const QByteArray iid = QUILLMARK_PICTURE_CODECS_IID;
        QByteArray other = iid;
        other.back() = other.back() == 'x' ? 'y' : 'x';
        QVERIFY(bytes.contains(iid));
        bytes.replace(iid, other);
    }
    QVERIFY(QFile::remove(module));
    writeFileOrFail(module, bytes);
    QCOMPARE(failureOf(cli, {"import", "TEST.PIX", "#0", "road.png"}), codecsFailure("cannot read PNG pictures", module, reason));
}

// Runs the tests under QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(TestCliStart)
#include "tst_clistart.moc"
