#include "CliProcess.h"
#include "core/pix/Palette.h"
#include "core/pix/PixLayout.h"
#include "core/pix/PixWriter.h"
#include "images/PngExchange.h"
#include "support/Fixtures.h"
#include "support/StandInSteps.h"

#include <QDir>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using quill::test::readFileOrFail;
using quill::test::Run;
using quill::test::quotedWords;
using quill::test::runCli;
using quill::test::setStandInSteps;
using quill::test::writeFileOrFail;

namespace {

// Indices below 240, the one colour the game's tables give in two forms, so
// that a match by colour has one answer: the lowest index of the colour.
IndexedImage frameImage(int width, int height, int seed)
{
    IndexedImage image{width, height, QByteArray(qsizetype(width) * height, '\0')};
    for (qsizetype p = 0; p < image.pixels.size(); ++p)
        image.pixels[p] = static_cast<char>((p * 37 + seed * 11 + 1) % 200);
    return image;
}

const QList<PixFrame> kFrames = {{"A.PIX", frameImage(8, 4, 0)}, {"B.PIX", frameImage(6, 5, 1)}, {"C.PIX", frameImage(3, 2, 2)}};
const IndexedImage kPainted = frameImage(6, 5, 7);  // what the stand-in paints into B.PIX
const IndexedImage kLarger = frameImage(9, 7, 3);   // a picture of another size

IndexedImage flopped(const IndexedImage& image)
{
    IndexedImage out = image;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            out.pixels[qsizetype(y) * image.width + x] = image.pixels[qsizetype(y) * image.width + image.width - 1 - x];
    return out;
}

// How the stand-in editor treats the picture it is given.
enum class Editor {
    Leaves,        // looks and exits, saving nothing
    Resaves,       // saves the picture as it got it
    Paints,        // saves kPainted in the game's palette, by a temporary name renamed over it
    PaintsLarger,  // saves kLarger so
    Flops,         // flipped left to right, saved as a true-colour PNG
    PaintsForeign, // one pixel in a colour the palette lacks, saved so
    FailsAfterSave, // saves kPainted, then exits with status 3
    RaceAnother,   // another program changes B.PIX, then the stand-in saves kPainted
};

enum class After {
    AsBefore,
    Painted,
    Flopped,
    Larger,
    ByColour, // each pixel the lowest index of its colour, the first one aside (painted in a colour the palette lacks)
    Other,    // what the other program put there
};

} // namespace

Q_DECLARE_METATYPE(Editor)
Q_DECLARE_METATYPE(After)

// edit on the command line, with a stand-in for the user's paint program:
// what comes back is judged and written as import judges and writes it.
class TestCliEdit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void editLoop_data();
    void editLoop();
    void thePictureGoesOutInTheGamesPalette();
    void theDesktopsProgramIsWaitedForByTheUsersWord();
    void gimpPaintsInTheFramesOwnColourMap();

private:
    QStringList editor(Editor kind) const;
    QString workFile() const;
    Palette palette() const;
    IndexedImage byColour(const IndexedImage& image) const;
    QByteArray fileAfter(After after) const;

    QTemporaryDir m_dir;
    QString m_game;
    QString m_pix;
};

void TestCliEdit::initTestCase()
{
    // The work folder lies under the user's cache folder: here one of the test's own.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("cache"))));
    m_game = m_dir.filePath(QStringLiteral("game"));
    test::writeGameFolder(m_game);
    m_pix = m_game + QStringLiteral("/FILE.PIX");
    const QByteArray table = palette().colourTable();
    writeFileOrFail(m_dir.filePath(QStringLiteral("painted.png")), encodeIndexedPng(kPainted, table).value());
    writeFileOrFail(m_dir.filePath(QStringLiteral("larger.png")), encodeIndexedPng(kLarger, table).value());
    writeFileOrFail(m_dir.filePath(QStringLiteral("other.png")), encodeIndexedPng(frameImage(6, 5, 9), table).value());
}

void TestCliEdit::init()
{
    QFile::remove(m_game + QStringLiteral("/FILE.BAK"));
    QFile::remove(workFile());
    writeFileOrFail(m_pix, encodePix(kFrames));
}

// Windows gives the cache folder from the user's profile, with no variable
// to move it: there it is the user's own (under wine, the prefix's user's).
QString TestCliEdit::workFile() const
{
#ifdef Q_OS_WIN
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Quillmark/Quillmark/cache/edit/FILE-B.png");
#else
    return m_dir.filePath(QStringLiteral("cache/Quillmark/Quillmark/edit/FILE-B.png"));
#endif
}

Palette TestCliEdit::palette() const
{
    return Palette::fromPaletteFile(readFileOrFail(m_game + QStringLiteral("/data/reg/palettes/drrender.pal")), PaletteKind::Default);
}

// Each pixel the lowest index of its colour: what a match gives a picture
// whose colours are all the palette's.
IndexedImage TestCliEdit::byColour(const IndexedImage& image) const
{
    const Palette game = palette();
    IndexedImage out = image;
    for (char& pixel : out.pixels) {
        int k = 0;
        while (game.colour(k) != game.colour(static_cast<unsigned char>(pixel)))
            ++k;
        pixel = static_cast<char>(k);
    }
    return out;
}

QByteArray TestCliEdit::fileAfter(After after) const
{
    QList<PixFrame> frames = kFrames;
    switch (after) {
    case After::AsBefore: break;
    case After::Painted: frames[1].image = kPainted; break;
    case After::Flopped: frames[1].image = byColour(flopped(kFrames[1].image)); break;
    case After::Larger: frames[1].image = kLarger; break;
    case After::ByColour: frames[1].image = byColour(kFrames[1].image); break;
    case After::Other: frames[1].image = frameImage(6, 5, 9); break;
    }
    return encodePix(frames);
}

// The stand-in's steps; every save goes to a temporary name and is renamed
// over the picture, as paint programs save.
QStringList TestCliEdit::editor(Editor kind) const
{
    const QString painted = m_dir.filePath(QStringLiteral("painted.png"));
    switch (kind) {
    case Editor::Leaves: return {};
    case Editor::Resaves: return {QStringLiteral("resave")};
    case Editor::Paints: return {QStringLiteral("copy"), painted};
    case Editor::PaintsLarger: return {QStringLiteral("copy"), m_dir.filePath(QStringLiteral("larger.png"))};
    case Editor::Flops: return {QStringLiteral("truecolour"), QStringLiteral("flop"), QStringLiteral("save")};
    case Editor::PaintsForeign:
        return {QStringLiteral("truecolour"), QStringLiteral("dot"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("#0a0b0c"),
                QStringLiteral("save")};
    case Editor::FailsAfterSave: return {QStringLiteral("copy"), painted, QStringLiteral("exit"), QStringLiteral("3")};
    case Editor::RaceAnother:
        return {QStringLiteral("run"), test::hermeticCli(), QStringLiteral("import"), m_pix, QStringLiteral("B.PIX"),
                m_dir.filePath(QStringLiteral("other.png")), QStringLiteral(";"), QStringLiteral("copy"), painted};
    }
    return {};
}

void TestCliEdit::editLoop_data()
{
    QTest::addColumn<Editor>("kind");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<After>("after");
    QTest::addColumn<bool>("backup");
    QTest::addColumn<bool>("workKept"); // the picture left where it was saved, for the user to take
    QTest::addColumn<QByteArray>("told"); // in what the command printed, on either stream

    QTest::newRow("saved in the game's colours: taken back at once")
        << Editor::Paints << QStringList{} << 0 << After::Painted << true << false << QByteArray();
    QTest::newRow("the frame named in other letter case")
        << Editor::Paints << QStringList{QStringLiteral("@frame=b.pix")} << 0 << After::Painted << true << false << QByteArray();
    QTest::newRow("nothing saved: no rewrite, no backup")
        << Editor::Leaves << QStringList{} << 0 << After::AsBefore << false << false << QByteArray("not saved");
    QTest::newRow("saved unchanged: no rewrite, no backup")
        << Editor::Resaves << QStringList{} << 0 << After::AsBefore << false << false << QByteArray("frame's own pixels");
    QTest::newRow("true colour without --match: refused as import refuses it")
        << Editor::Flops << QStringList{} << 1 << After::AsBefore << false << true << QByteArray("--match");
    QTest::newRow("true colour with --match: matched by colour")
        << Editor::Flops << QStringList{QStringLiteral("--match")} << 0 << After::Flopped << true << false
        << QByteArray("30 pixels matched exactly, 0 approximated");
    QTest::newRow("a colour the palette lacks, without --match")
        << Editor::PaintsForeign << QStringList{} << 1 << After::AsBefore << false << true << QByteArray("--match");
    QTest::newRow("a colour the palette lacks, with --match: approximated")
        << Editor::PaintsForeign << QStringList{QStringLiteral("--match")} << 0 << After::ByColour << true << false
        << QByteArray("1 approximated");
    QTest::newRow("another size without --resize")
        << Editor::PaintsLarger << QStringList{} << 1 << After::AsBefore << false << true << QByteArray("--resize");
    QTest::newRow("another size with --resize: the frame takes it")
        << Editor::PaintsLarger << QStringList{QStringLiteral("--resize")} << 0 << After::Larger << true << false << QByteArray();
    QTest::newRow("the program fails: nothing taken back")
        << Editor::FailsAfterSave << QStringList{} << 1 << After::AsBefore << false << true << QByteArray("status 3");
    QTest::newRow("another program changed the frame meanwhile: not written over")
        << Editor::RaceAnother << QStringList{} << 1 << After::Other << true << true << QByteArray("changed by another program");
    QTest::newRow("a program with arguments of its own, the picture's path last")
        << Editor::Paints << QStringList{QStringLiteral("@with=@steps-as-arguments")} << 0 << After::Painted << true << false
        << QByteArray();
    QTest::newRow("a program whose path has a space, unquoted")
        << Editor::Paints << QStringList{QStringLiteral("@with=@spaced")} << 0 << After::Painted << true << false << QByteArray();
    QTest::newRow("a program that cannot start")
        << Editor::Leaves << QStringList{QStringLiteral("@with=/nonexistent/paint")} << 1 << After::AsBefore << false << false
        << QByteArray("Cannot start /nonexistent/paint");
}

namespace {

const QString kStandIn = QStringLiteral(QUILLMARK_STANDIN_PATH);

#ifdef Q_OS_WIN
const QString kProgramSuffix = QStringLiteral(".exe");
#else
const QString kProgramSuffix;
#endif

// The stand-in again, in a folder whose name has a space.
QString spacedCopy(const QString& folder)
{
    QDir().mkpath(folder + QStringLiteral("/paint programs"));
    const QString copy = folder + QStringLiteral("/paint programs/paint") + kProgramSuffix;
    QFile::remove(copy);
    QFile::copy(kStandIn, copy);
    return copy;
}

} // namespace

void TestCliEdit::editLoop()
{
    QFETCH(Editor, kind);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(After, after);
    QFETCH(bool, backup);
    QFETCH(bool, workKept);
    QFETCH(QByteArray, told);

    QString frame = QStringLiteral("B.PIX");
    QString program = kStandIn;
    setStandInSteps(editor(kind));
    QStringList args{QStringLiteral("edit"), m_pix};
    for (const QString& option : options) {
        if (option.startsWith(QLatin1String("@frame=")))
            frame = option.mid(7);
        else if (option == QLatin1String("@with=@spaced"))
            program = spacedCopy(m_dir.path());
        else if (option == QLatin1String("@with=@steps-as-arguments")) {
            program = quotedWords(QStringList{kStandIn} + editor(kind));
            // Steps from the environment would fail the edit: only the arguments can make it pass.
            setStandInSteps({QStringLiteral("exit"), QStringLiteral("7")});
        }
        else if (option.startsWith(QLatin1String("@with=")))
            program = option.mid(6);
        else
            args << option;
    }
    args.insert(2, frame);
    const Run run = runCli(args + QStringList{QStringLiteral("--with"), program});
    QVERIFY2(run.exitCode == exitCode, run.err.constData());
    QVERIFY2((run.out + run.err).contains(told), (run.out + run.err).constData());
    if (exitCode != 0)
        QCOMPARE(run.err.count('\n'), 1);

    QByteArray bytes = readFileOrFail(m_pix);
    const QByteArray expected = fileAfter(after);
    if (after == After::ByColour) {
        // The painted pixel got some colour near its own; it must at least have changed.
        const qint64 first = indexFrames(bytes).frames.value(1).pixelOffset;
        QVERIFY(first > 0 && first < bytes.size());
        QVERIFY(bytes[first] != expected[first]);
        bytes[first] = expected[first];
    }
    QCOMPARE(bytes, expected);
    QCOMPARE(QFile::exists(m_game + QStringLiteral("/FILE.BAK")), backup);
    if (backup) // the file as it was before its first change
        QCOMPARE(readFileOrFail(m_game + QStringLiteral("/FILE.BAK")), encodePix(kFrames));
    QCOMPARE(QFile::exists(workFile()), workKept);
    if (workKept)
        QVERIFY2(run.err.contains(QDir::toNativeSeparators(workFile()).toUtf8()), run.err.constData());
}

// The picture is an indexed PNG of the frame's own indices with all 256
// entries of the palette at gamma 0, as export writes it.
void TestCliEdit::thePictureGoesOutInTheGamesPalette()
{
    // The stand-in keeps a copy of what it was given.
    const QString seen = m_dir.filePath(QStringLiteral("seen.png"));
    QFile::remove(seen);
    setStandInSteps({QStringLiteral("keep"), seen});
    const Run run = runCli({QStringLiteral("edit"), m_pix, QStringLiteral("#1"), QStringLiteral("--with"), kStandIn});
    QVERIFY2(run.exitCode == 0, run.err.constData());

    const QByteArray png = readFileOrFail(seen);
    const qsizetype plte = png.indexOf("PLTE");
    QVERIFY(plte > 4);
    const QByteArray length = png.mid(plte - 4, 4);
    QCOMPARE(length, QByteArray("\0\0\x03\0", 4)); // 256 entries of 3 bytes
    const QByteArray table = palette().colourTable();
    for (int k = 0; k < 256; ++k) {
        const QByteArray rgb = png.mid(plte + 4 + 3 * k, 3);
        QCOMPARE(rgb[0], table[4 * k + 2]);
        QCOMPARE(rgb[1], table[4 * k + 1]);
        QCOMPARE(rgb[2], table[4 * k]);
    }
    QImage image;
    QVERIFY(image.loadFromData(png, "PNG"));
    QCOMPARE(image.format(), QImage::Format_Indexed8);
    QCOMPARE(image.size(), QSize(6, 5));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            QCOMPARE(image.pixelIndex(x, y), static_cast<unsigned char>(kFrames[1].image.pixels[y * 6 + x]));
}

// xdg-open may hand the picture to a program and return at once: the command
// then waits for a line (or the end) of standard input before it looks.
void TestCliEdit::theDesktopsProgramIsWaitedForByTheUsersWord()
{
#ifdef Q_OS_WIN
    QSKIP("The desktop's opener there is explorer.exe, which Windows finds in its own folder before any on the PATH: "
          "no stand-in can take its place");
#endif
    const QString bin = m_dir.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    QFile::remove(bin + QStringLiteral("/xdg-open"));
    QVERIFY(QFile::copy(kStandIn, bin + QStringLiteral("/xdg-open")));
    setStandInSteps(editor(Editor::Paints));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ':' + path);
    const QByteArray enter("\n");
    const Run run = runCli({QStringLiteral("edit"), m_pix, QStringLiteral("B.PIX")}, &enter);
    qputenv("PATH", path);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY2(run.err.contains("press Enter"), run.err.constData());
    QCOMPARE(readFileOrFail(m_pix), fileAfter(After::Painted));
}

// The real thing: GIMP, in batch mode, as the program. The picture it is
// given is indexed, so it paints with the frame's own colour map and saves
// indices that come back without --match.
void TestCliEdit::gimpPaintsInTheFramesOwnColourMap()
{
    if (QStandardPaths::findExecutable(QStringLiteral("gimp")).isEmpty())
        QSKIP("GIMP is not installed (package gimp)");
    const Rgb paint = palette().colour(17);
    const QString script = m_dir.filePath(QStringLiteral("gimp-paint.sh"));
    writeFileOrFail(script, QStringLiteral(
        "#!/bin/sh\n"
        "exec gimp -i -d -f -b \"(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE \\\"$1\\\" \\\"$1\\\")))"
        " (drawable (car (gimp-image-get-active-drawable image))))"
        " (gimp-context-set-foreground '(%1 %2 %3))"
        " (gimp-image-select-rectangle image CHANNEL-OP-REPLACE 1 1 2 2)"
        " (gimp-drawable-edit-fill drawable FILL-FOREGROUND)"
        " (file-png-save-defaults RUN-NONINTERACTIVE image drawable \\\"$1\\\" \\\"$1\\\"))\""
        " -b '(gimp-quit 0)'\n").arg(paint.red).arg(paint.green).arg(paint.blue).toUtf8());
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const Run run = runCli({QStringLiteral("edit"), m_pix, QStringLiteral("B.PIX"), QStringLiteral("--with"), script});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QByteArray bytes = readFileOrFail(m_pix);
    const FrameIndex index = indexFrames(bytes);
    QCOMPARE(index.frames.size(), kFrames.size());
    const IndexedImage now = readFramePixels(bytes, index.frames[1]);
    const IndexedImage& old = kFrames[1].image;
    QCOMPARE(now.width, old.width);
    QCOMPARE(now.height, old.height);
    for (int y = 0; y < now.height; ++y) {
        for (int x = 0; x < now.width; ++x) {
            if (x >= 1 && x < 3 && y >= 1 && y < 3)
                QCOMPARE(palette().colour(now.at(x, y)), paint);
            else
                QCOMPARE(now.at(x, y), old.at(x, y));
        }
    }
    QCOMPARE(readFramePixels(bytes, index.frames[0]).pixels, kFrames[0].image.pixels);
    QCOMPARE(readFramePixels(bytes, index.frames[2]).pixels, kFrames[2].image.pixels);
}

QTEST_MAIN(TestCliEdit)
#include "tst_cliedit.moc"
