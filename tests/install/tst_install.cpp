/*
 * Installs the finished build into a temporary folder and checks what a desktop and a user would
 * find there. initTestCase does the install once, and the tests then look at files below that
 * prefix, so none of them means anything if it failed. Some compare installed files with their
 * sources, some parse the desktop entry and the MIME package and hold their names against each
 * other and against the files, and the last ones run the installed command-line program. Failures
 * of a child process are folded into one exit code, so a test has a single value to check.
 */
#include "support/Fixtures.h"

#include "core/pix/PixSignature.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QMimeDatabase>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace quill::test;

namespace {

// These have to be relative to the prefix. QDir::filePath returns an absolute path unchanged, so
// an absolute folder here would make the tests look at the machine's own files instead of the
// temporary install.
const QString kBinDir = QStringLiteral(QUILLMARK_INSTALL_BINDIR);
const QString kDataDir = QStringLiteral(QUILLMARK_INSTALL_DATADIR);
const QString kPixType = QStringLiteral("image/x-carmageddon-pix");

struct Run {
    // Stays -1 when the program did not start, crashed or ran out of time, so a check for 0 covers
    // those cases as well.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    Run result;
    // On a timeout the QProcess is destroyed on return, which kills the program. Its output is not
    // collected then, so out and err are empty.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result = {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
    return result;
}

// The keys of the [Desktop Entry] group; a key given twice is kept as empty,
// which no expected value is.
QHash<QString, QString> desktopEntryKeys(const QByteArray& file)
{
    QHash<QString, QString> keys;
    QString group;
    for (const QByteArray& raw : file.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Keys count only while the current group is [Desktop Entry]; those of a later group, such
        // as an action's own Name or Exec, must not replace the main ones.
        if (line.startsWith(QLatin1Char('['))) {
            group = line;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (group != QLatin1String("[Desktop Entry]") || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // Split at the first equals sign, so a value may hold others. A third mention finds the
        // key present too and leaves it empty. A translated key such as Name[de] is a key of its
        // own and does not count as a repeat.
        keys.insert(key, keys.contains(key) ? QString() : line.mid(equals + 1).trimmed());
    }
    return keys;
}

struct MimeType {
    QString type;
    QStringList globs;
};

// The MIME types of a package with their glob patterns, in file order. The error is written only
// when something is wrong, so callers pass in an empty string and test it afterwards.
QList<MimeType> declaredTypes(const QByteArray& xml, QString* error)
{
    QList<MimeType> types;
    QXmlStreamReader reader(xml);
    const QString ns = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("mime-info") || reader.namespaceUri() != ns) {
        *error = QStringLiteral("not a shared-mime-info package");
        return {};
    }
    while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("mime-type")) {
            reader.skipCurrentElement();
            continue;
        }
        // Read before going on to the children, as the reader's attributes are those of the
        // element it stands on.
        MimeType type{reader.attributes().value(QLatin1String("type")).toString(), {}};
        while (reader.readNextStartElement()) {
            if (reader.name() == QLatin1String("glob"))
                type.globs << reader.attributes().value(QLatin1String("pattern")).toString();
            // Also needed after a glob: it takes the reader past the child's end tag, so that the
            // next step finds a sibling, or the end of this type, which ends the loop.
            reader.skipCurrentElement();
        }
        types << type;
    }
    // The loop above stops at the root's end tag or at an error. Reading on to the end brings out
    // anything malformed after the root as well.
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        *error = reader.errorString();
    return types;
}

} // namespace

class TestInstall : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void filesLandInTheStandardPlaces_data();
    void filesLandInTheStandardPlaces();
    void desktopEntry_data();
    void desktopEntry();
    void desktopEntryNamesWhatIsInstalled();
    void fileTypeForBothCases();
    void fileTypeTakesEffect();
    void iconIsAnSvgThatDraws();
    void installedCliRuns();
    void installedCliWritesPng();

private:
    // The tests reach installed files through these three, so a path that leaves them would no
    // longer be tested inside the temporary prefix.
    QString installed(const QString& relative) const { return QDir(m_prefix.path()).filePath(relative); }
    QString bin(const QString& name) const { return installed(kBinDir + QLatin1Char('/') + name); }
    QString data(const QString& relative) const { return installed(kDataDir + QLatin1Char('/') + relative); }

    QTemporaryDir m_prefix;
};

void TestInstall::initTestCase()
{
    QVERIFY(m_prefix.isValid());
    // The prefix given here takes the place of the one set when the build was configured, so an
    // install test leaves the real one alone.
    const Run install = run(QStringLiteral(QUILLMARK_CMAKE),
                            {QStringLiteral("--install"), QStringLiteral(QUILLMARK_BUILD_DIR), QStringLiteral("--prefix"),
                             m_prefix.path()});
    QVERIFY2(install.exitCode == 0, install.out + install.err);
}

void TestInstall::filesLandInTheStandardPlaces_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("source"); // empty for a program

    QTest::newRow("windowed program") << kBinDir + "/quillmark" << "";
    QTest::newRow("command-line program") << kBinDir + "/quillmark-cli" << "";
    // The path is built as the program would go, from its own folder, and then tidied: a step like
    // bin/../share becomes share.
    QTest::newRow("read-me, where the read-me window looks for it")
        << QDir::cleanPath(kBinDir + "/" QUILLMARK_README_FROM_BIN "/README.TXT") << "README.TXT";
    QTest::newRow("desktop entry") << kDataDir + "/applications/quillmark.desktop" << "quillmark.desktop";
    QTest::newRow("file type") << kDataDir + "/mime/packages/quillmark-pix.xml" << "quillmark-pix.xml";
    QTest::newRow("icon") << kDataDir + "/icons/hicolor/scalable/apps/quillmark.svg" << "quillmark.svg";
    QTest::newRow("manual page") << QUILLMARK_INSTALL_MANDIR "/man1/quillmark-cli.1" << QUILLMARK_MAN_PAGE;
    QTest::newRow("bash completion, under the command's name")
        << kDataDir + "/bash-completion/completions/quillmark-cli" << QUILLMARK_BASH_COMPLETION;
}

void TestInstall::filesLandInTheStandardPlaces()
{
    QFETCH(QString, path);
    QFETCH(QString, source);
    const QFileInfo info(installed(path));
    QVERIFY2(info.isFile(), qPrintable(info.filePath()));
    if (source.isEmpty()) {
        QVERIFY(info.isExecutable());
        return;
    }
    QVERIFY(!info.isExecutable());
    // The data folder's files, or those the build made (an absolute path).
    const QByteArray expected = readFileOrFail(QDir(QStringLiteral(QUILLMARK_DATA_DIR)).filePath(source));
    // Two empty files would compare as equal, so an empty source has to fail by itself.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(readFileOrFail(info.filePath()), expected);
}

void TestInstall::desktopEntry_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("an application") << "Type" << "Application";
    QTest::newRow("its name") << "Name" << "Quillmark";
    QTest::newRow("started with the file's full path") << "Exec" << "quillmark %f";
    QTest::newRow("the program's icon") << "Icon" << "quillmark";
    // The list ends in a semicolon, and the value is compared whole, so the entry has to write it
    // too.
    QTest::newRow("offered for PIX files") << "MimeType" << kPixType + ";";
    QTest::newRow("a window, no terminal") << "Terminal" << "false";
}

void TestInstall::desktopEntry()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    const QByteArray file = readFileOrFail(data(QStringLiteral("applications/quillmark.desktop")));
    QVERIFY2(file.startsWith("[Desktop Entry]\n"), file.left(40));
    // A missing key gives an empty string, like a repeated one, and so differs from the expected
    // values.
    QCOMPARE(desktopEntryKeys(file).value(key), value);
}

// The entry's names must be the installed program, icon and file type, or the
// desktop shows an entry that starts nothing, has no picture, or opens nothing.
void TestInstall::desktopEntryNamesWhatIsInstalled()
{
    const QHash<QString, QString> keys = desktopEntryKeys(readFileOrFail(data(QStringLiteral("applications/quillmark.desktop"))));
    // The command up to the first space: "quillmark %f" gives "quillmark", which must then be an
    // executable in the installed program folder.
    const QString program = keys.value(QStringLiteral("Exec")).section(QLatin1Char(' '), 0, 0);
    QVERIFY(!program.isEmpty());
    QVERIFY2(QFileInfo(bin(program)).isExecutable(), qPrintable(program));
    const QString icon = keys.value(QStringLiteral("Icon"));
    QVERIFY(!icon.isEmpty());
    QVERIFY2(QFileInfo::exists(data(QStringLiteral("icons/hicolor/scalable/apps/%1.svg").arg(icon))), qPrintable(icon));

    QString error;
    const QList<MimeType> types = declaredTypes(readFileOrFail(data(QStringLiteral("mime/packages/quillmark-pix.xml"))), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QSet<QString> declared;
    for (const MimeType& type : types)
        declared.insert(type.type);
    // The closing semicolon would otherwise give an empty last type, which no package declares.
    // The check that follows keeps an empty list from passing because the loop had nothing to look
    // at.
    const QStringList offered = keys.value(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QVERIFY(!offered.isEmpty());
    for (const QString& type : offered)
        QVERIFY2(declared.contains(type), qPrintable(type));
}

void TestInstall::fileTypeForBothCases()
{
    QString error;
    const QList<MimeType> types = declaredTypes(readFileOrFail(data(QStringLiteral("mime/packages/quillmark-pix.xml"))), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Comes before first() is used, which needs a list that is not empty.
    QCOMPARE(types.size(), 1);
    QCOMPARE(types.first().type, kPixType);
    QStringList globs = types.first().globs;
    // Sorted so that the order in the XML does not matter; capitals sort before small letters, so
    // *.PIX is expected first.
    globs.sort();
    QCOMPARE(globs, (QStringList{QStringLiteral("*.PIX"), QStringLiteral("*.pix")}));
}

// A direct install rebuilds the prefix's MIME database, without which the
// installed type would stay unknown to the desktop.
void TestInstall::fileTypeTakesEffect()
{
    if (QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty())
        QSKIP("update-mime-database is not on this machine");
    const QByteArray globs = readFileOrFail(data(QStringLiteral("mime/globs2")));
    QVERIFY2(globs.contains(kPixType.toLatin1() + ":*.pix"), globs);

    // A PIX file without its extension is known by its first bytes, and only
    // by all of them: 8 are the block header every PIX block starts with.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(data(QString())));
    const QMimeDatabase types;
    // The length is given because these are raw bytes: taken as a C string they would end at the
    // first zero.
    const QByteArray header(quill::kPixFileHeader, sizeof quill::kPixFileHeader);
    QCOMPARE(types.mimeTypeForData(header + QByteArray(64, '\0')).name(), kPixType);
    QVERIFY(types.mimeTypeForData(header.left(8) + QByteArray(64, '\0')).name() != kPixType);
}

void TestInstall::iconIsAnSvgThatDraws()
{
    const QString path = data(QStringLiteral("icons/hicolor/scalable/apps/quillmark.svg"));
    QXmlStreamReader xml(readFileOrFail(path));
    QVERIFY(xml.readNextStartElement());
    QCOMPARE(xml.name(), QLatin1String("svg"));
    QCOMPARE(xml.namespaceUri(), QLatin1String("http://www.w3.org/2000/svg"));
    // Split at single spaces and compared as text, so commas in the viewBox or a side written once
    // as 48 and once as 48.0 would fail here.
    const QStringList viewBox = xml.attributes().value(QLatin1String("viewBox")).toString().split(QLatin1Char(' '));
    QCOMPARE(viewBox.size(), 4);
    QCOMPARE(viewBox[2], viewBox[3]); // square, as icon themes expect
    while (!xml.atEnd())
        xml.readNext();
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));

    // Drawn at the size a launcher shows it: a picture that fills its square,
    // in more than a colour or two.
    QImageReader reader(path);
    // Set before reading, so the drawing is rendered at 48 x 48 and not at the size the file
    // names. If no reader for SVG is there, the image is null and the check below tells why.
    reader.setScaledSize(QSize(48, 48));
    const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    int opaque = 0;
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Only fully opaque pixels count, so the half-transparent edge of a shape adds neither
            // area nor colours.
            if (qAlpha(pixel) == 255) {
                ++opaque;
                colours.insert(pixel);
            }
        }
    }
    // Three quarters of 48 * 48 = 2304 is 1728, so at least 1729 pixels have to be opaque.
    QVERIFY2(opaque > 48 * 48 * 3 / 4, qPrintable(QString::number(opaque)));
    QVERIFY2(colours.size() >= 4, qPrintable(QString::number(colours.size())));
}

// Installing rewrites a program's run path; the installed one must still start
// and be the one built.
void TestInstall::installedCliRuns()
{
    const Run installedRun = run(bin(QStringLiteral("quillmark-cli")), {QStringLiteral("--version")});
    QVERIFY2(installedRun.exitCode == 0, installedRun.err);
    QVERIFY2(installedRun.out.startsWith("quillmark-cli "), installedRun.out);
    // The build's own program has to print the same line, which shows that the install holds this
    // build and not an older one.
    const Run built = run(QStringLiteral(QUILLMARK_CLI_PATH), {QStringLiteral("--version")});
    QCOMPARE(installedRun.out, built.out);
}

// PNG is the codecs module's: the installed program must find it where it
// was installed, not in the build tree.
void TestInstall::installedCliWritesPng()
{
    QTemporaryDir work;
    const QString pix = work.filePath(QStringLiteral("TEST.PIX"));
    // An odd, unequal size, so that swapped sides or a wrong row length would show in the picture
    // read back.
    writeFileOrFail(pix, quill::encodePix({patternFrame("ROAD.PIX", 7, 5)}));
    const QString png = work.filePath(QStringLiteral("road.png"));
    const Run exported = run(bin(QStringLiteral("quillmark-cli")), {QStringLiteral("export"), pix, QStringLiteral("#0"), png});
    QVERIFY2(exported.exitCode == 0, exported.err);
    const QImage picture(png, "png");
    QCOMPARE(picture.size(), QSize(7, 5));
    // Qt gives this format for a palette PNG, so the export has kept indices and not turned them
    // into true colour.
    QCOMPARE(picture.format(), QImage::Format_Indexed8);
}

QTEST_MAIN(TestInstall)
#include "tst_install.moc"
