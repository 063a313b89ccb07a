#include "CliProcess.h"
#include "core/pix/BmpWriter.h"
#include "core/pix/FileIo.h"
#include "core/pix/Palette.h"
#include "core/pix/PixWriter.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

using namespace quill;
using quill::test::filesIn;
using quill::test::patternFrame;
using quill::test::patternImage;
using quill::test::readFileOrFail;
using quill::test::Run;
using quill::test::runCli;
using quill::test::writeFileOrFail;

namespace {

// How another program holds the PIX file open for reading during a rewrite.
enum class Hold {
    LikeTheWindow, // every sharing mode, as the window's own reads
    ForbidsDeletion, // a Windows reader that lets nobody rename or delete the file
};

// A reader opened without FILE_SHARE_DELETE, as many Windows programs open
// files: while it is open, no other name can take the file's place.
class ExclusiveReader {
public:
    explicit ExclusiveReader(const QString& path)
    {
#ifdef Q_OS_WIN
        m_handle = ::CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
#else
        Q_UNUSED(path)
#endif
    }
    ~ExclusiveReader()
    {
#ifdef Q_OS_WIN
        if (m_handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_handle);
#endif
    }
    ExclusiveReader(const ExclusiveReader&) = delete;
    ExclusiveReader& operator=(const ExclusiveReader&) = delete;

    bool isOpen() const
    {
#ifdef Q_OS_WIN
        return m_handle != INVALID_HANDLE_VALUE;
#else
        return false;
#endif
    }

private:
#ifdef Q_OS_WIN
    HANDLE m_handle = INVALID_HANDLE_VALUE;
#endif
};

} // namespace

Q_DECLARE_METATYPE(Hold)

namespace {

QByteArray bmpOf(int seed)
{
    return encodeBmp(patternImage(8, 8, seed), Palette::fromPaletteFile({}, PaletteKind::Default).colourTable());
}

} // namespace

// The files of each system as the command line meets them: a file another
// program holds open while it is rewritten, names in any script and with
// spaces, and the names Windows keeps for its devices.
class TestCliFiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void rewritesAFileHeldOpenForReading_data();
    void rewritesAFileHeldOpenForReading();
    void takesNamesInAnyScript_data();
    void takesNamesInAnyScript();
    void refusesDeviceNames_data();
    void refusesDeviceNames();
    void writesPicturesToStandardOutputAsTheyAre();

private:
    QList<PixFrame> m_frames;
    QByteArray m_original;
};

void TestCliFiles::initTestCase()
{
    m_frames = {patternFrame("ROAD", 8, 8, 0), patternFrame("SKY", 8, 8, 1)};
    m_original = encodePix(m_frames);
}

void TestCliFiles::rewritesAFileHeldOpenForReading_data()
{
    QTest::addColumn<Hold>("hold");
    QTest::newRow("held as the window holds it") << Hold::LikeTheWindow;
    QTest::newRow("held by a reader that forbids its replacement") << Hold::ForbidsDeletion;
}

void TestCliFiles::rewritesAFileHeldOpenForReading()
{
    QFETCH(Hold, hold);
#ifndef Q_OS_WIN
    if (hold == Hold::ForbidsDeletion)
        QSKIP("only Windows lets a reader keep a file from being renamed over");
#endif
    QTemporaryDir work;
    const QString pix = work.filePath(QStringLiteral("ROADS.PIX"));
    writeFileOrFail(pix, m_original);
    const QString bmp = work.filePath(QStringLiteral("new.bmp"));
    writeFileOrFail(bmp, bmpOf(7));

    std::optional<FileBytes> window;
    std::optional<ExclusiveReader> reader;
    if (hold == Hold::LikeTheWindow) {
        Result<FileBytes> held = FileBytes::open(pix);
        QVERIFY2(held.ok(), qPrintable(held.error()));
        window.emplace(std::move(held).value());
    } else {
        reader.emplace(pix);
        QVERIFY(reader->isOpen());
    }
    const Run run = runCli({QStringLiteral("import"), pix, QStringLiteral("#1"), bmp});

    QStringList left = filesIn(work.path());
    left.removeAll(QStringLiteral("new.bmp"));
    left.removeAll(QStringLiteral("ROADS.BAK"));
    QCOMPARE(left, QStringList{QStringLiteral("ROADS.PIX")}); // no temporary or lock file left
    if (hold == Hold::LikeTheWindow) {
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QList<PixFrame> expected = m_frames;
        expected[1].image = patternImage(8, 8, 7);
        QCOMPARE(readFileOrFail(pix), encodePix(expected));
        QCOMPARE(readFileOrFail(work.filePath(QStringLiteral("ROADS.BAK"))), m_original);
        // What the window holds is the file as it was when it was opened.
        QCOMPARE(window->view(), QByteArrayView(m_original));
        return;
    }
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY2(run.err.contains("ROADS.PIX"), run.err.constData());
    reader.reset();
    QCOMPARE(readFileOrFail(pix), m_original);
    const QString backup = work.filePath(QStringLiteral("ROADS.BAK"));
    if (QFile::exists(backup))
        QCOMPARE(readFileOrFail(backup), m_original);
}

void TestCliFiles::takesNamesInAnyScript_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::newRow("spaces in the folder and the name") << "Carmageddon Max Pack" << "ROAD TEXTURES";
    QTest::newRow("German letters") << QString::fromUtf8("Spiele für Straßen") << QString::fromUtf8("ÖLFASS");
    QTest::newRow("Greek letters") << QString::fromUtf8("παιχνίδια") << QString::fromUtf8("δρόμος");
    QTest::newRow("Japanese") << QString::fromUtf8("ゲーム データ") << QString::fromUtf8("道路");
}

// The names travel as the system's wide characters from the command line to
// every file call: a name narrowed on the way reaches a file of another name.
void TestCliFiles::takesNamesInAnyScript()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkpath(folder));
    const QDir game(work.filePath(folder));
    const QString pix = game.filePath(name + QStringLiteral(".PIX"));
    writeFileOrFail(pix, m_original);
    const QString bmp = game.filePath(name + QStringLiteral(" new.bmp"));
    writeFileOrFail(bmp, bmpOf(3));

    const Run list = runCli({QStringLiteral("list"), pix});
    QVERIFY2(list.exitCode == 0, list.err.constData());
    QCOMPARE(list.out, QByteArray("0\tROAD\t8x8\n1\tSKY\t8x8\n"));

    const Run import = runCli({QStringLiteral("import"), pix, QStringLiteral("ROAD"), bmp});
    QVERIFY2(import.exitCode == 0, import.err.constData());
    QList<PixFrame> expected = m_frames;
    expected[0].image = patternImage(8, 8, 3);
    QCOMPARE(readFileOrFail(pix), encodePix(expected));
    QCOMPARE(readFileOrFail(game.filePath(name + QStringLiteral(".BAK"))), m_original);

    const QString exported = game.filePath(name + QStringLiteral(" sky.bmp"));
    const Run exportRun = runCli({QStringLiteral("export"), pix, QStringLiteral("SKY"), exported});
    QVERIFY2(exportRun.exitCode == 0, exportRun.err.constData());
    QCOMPARE(readFileOrFail(exported), encodeBmp(m_frames[1].image, Palette::fromPaletteFile({}, PaletteKind::Default).colourTable()));
}

void TestCliFiles::refusesDeviceNames_data()
{
    QTest::addColumn<QString>("device"); // relative to a fresh folder
    QTest::addColumn<bool>("asInput");
    QTest::newRow("NUL as the PIX file read") << "NUL" << true;
    QTest::newRow("COM1 with an extension as the PIX file read") << "COM1.PIX" << true;
    QTest::newRow("con in small letters as the picture written") << "con.bmp" << false;
    QTest::newRow("LPT1 as the picture written") << "LPT1" << false;
    QTest::newRow("AUX with a trailing space as the picture written") << "AUX .bmp" << false;
}

// Written anywhere, these names open a device: a picture sent to LPT1 would
// go to a printer, and NUL would read as an empty file.
void TestCliFiles::refusesDeviceNames()
{
    QFETCH(QString, device);
    QFETCH(bool, asInput);
#ifndef Q_OS_WIN
    Q_UNUSED(device) Q_UNUSED(asInput)
    QSKIP("CON, NUL, COM1 and LPT1 name devices on Windows only");
#else
    QTemporaryDir work;
    const QString pix = work.filePath(QStringLiteral("ROADS.PIX"));
    writeFileOrFail(pix, m_original);
    const QString named = work.filePath(device);
    const Run run = asInput ? runCli({QStringLiteral("list"), named})
                            : runCli({QStringLiteral("export"), pix, QStringLiteral("#0"), named});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY2(run.err.contains("device"), run.err.constData());
    QCOMPARE(filesIn(work.path()), QStringList{QStringLiteral("ROADS.PIX")});
    QCOMPARE(readFileOrFail(pix), m_original);
#endif
}

// A palette BMP holds bytes 10 and 13 in its colour table and its pixels;
// an output stream in text mode would turn each 10 into 13 10.
void TestCliFiles::writesPicturesToStandardOutputAsTheyAre()
{
    IndexedImage everyIndex{16, 16, QByteArray(256, '\0')};
    for (int k = 0; k < 256; ++k)
        everyIndex.pixels[k] = char(k);
    QTemporaryDir work;
    const QString pix = work.filePath(QStringLiteral("ALL.PIX"));
    writeFileOrFail(pix, encodePix({PixFrame{"ALL", everyIndex}}));
    const Run run = runCli({QStringLiteral("export"), pix, QStringLiteral("#0"), QStringLiteral("-")});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QByteArray expected = encodeBmp(everyIndex, Palette::fromPaletteFile({}, PaletteKind::Default).colourTable());
    QVERIFY(expected.contains('\n'));
    QCOMPARE(run.out.size(), expected.size());
    QCOMPARE(run.out, expected);
}

QTEST_GUILESS_MAIN(TestCliFiles)
#include "tst_clifiles.moc"
