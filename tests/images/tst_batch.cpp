/*
 * Runs the export-all and import-set commands in-process on small PIX trees in temporary folders,
 * and checks exit codes, both output streams and every byte left on disk. The helpers build a
 * tree, capture a command's streams and describe pictures as another editor would save them.
 * Import tests start from a real export, change some pictures and then import them into the PIX
 * file, so they depend on both commands. Expected files are made with encodePix, encodeBmp and
 * buildColourTable. One test covers the export of a single frame, and the last gives export-all a
 * pseudo-terminal to see its progress line.
 */
#include "app/CliBatch.h"
#include "images/PngExchange.h"
#include "core/pix/BmpWriter.h"
#include "core/pix/Palette.h"
#include "core/pix/PixWriter.h"
#include "support/Fixtures.h"
#include "support/PictureFiles.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>
#include <fcntl.h>
#include <unistd.h>

using namespace quill;
using quill::test::patternFrame;
using quill::test::patternImage;
using quill::test::readFileOrFail;
using quill::test::writeFileOrFail;

namespace {

// The start value -1 is a code that no test expects, since the commands are held to 0, 1 or 2. A
// Run that was never filled therefore fails the first check of its exit code.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Takes over the file: it is closed here, which also deletes it when it came from tmpfile, so the
// caller must not use it again.
QByteArray drain(std::FILE* file)
{
    // A stream that was just written must be flushed or repositioned before it is read, and
    // reading has to start from the beginning.
    std::fflush(file);
    std::rewind(file);
    QByteArray bytes;
    char buffer[4096];
    // Stops at the first read that gives nothing, so output of any length is gathered in pieces of
    // up to 4096 bytes, zero bytes included.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, qsizetype(n));
    std::fclose(file);
    return bytes;
}

Run capture(const std::function<int(std::FILE*, std::FILE*)>& command)
{
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    if (!out || !err)
        return {};
    // The command has to finish before either file is drained. Its code is kept in a variable so
    // that this order doesn't hang on how the result is put together.
    const int exitCode = command(out, err);
    return {exitCode, drain(out), drain(err)};
}

Run exportAll(const QStringList& operands, bool png = false)
{
    return capture([&](std::FILE* out, std::FILE* err) { return runExportAll(operands, png, out, err); });
}

// The default options suit calls where nothing about colours matters; the tests here pass their
// own, in the order dry run, colour choice, palette of the game.
Run importSet(const QStringList& operands, const SetImportOptions& options = {})
{
    return capture([&](std::FILE* out, std::FILE* err) { return runImportSet(operands, options, out, err); });
}

// Every file below `root`, hidden ones too, as sorted relative paths.
QStringList filesBelow(const QString& root)
{
    QStringList files;
    // Hidden files count so that a leftover temporary file shows up in a comparison. Folders are
    // not listed, so an empty one makes no difference.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(root).relativeFilePath(it.next()));
    // The iterator promises no order, so lists can be compared only once sorted.
    files.sort();
    return files;
}

QByteArray paletteFile()
{
    QByteArray bytes(65 + 1024, '\0');
    // The low byte of k * 37 + 11 starts at 112 for k = 65 and repeats after 256 bytes. As 37 is
    // odd, no value comes twice within such a run, so 64 entries of four bytes differ from each
    // other before the colours start again.
    for (qsizetype k = 65; k < bytes.size(); ++k)
        bytes[k] = static_cast<char>((k * 37 + 11) & 0xFF);
    return bytes;
}

// What makeTree wrote, kept so that tests can compare results with the frames themselves rather
// than parse the PIX files again.
struct Tree {
    QString dir; // the folder given to export-all
    QString game;
    QMap<QString, QList<PixFrame>> files; // relative path -> frames
};

// A pixelmap folder of three PIX files at three depths, beside files that
// are not PIX files; with a game's palette folder two levels above it or not.
Tree makeTree(const QTemporaryDir& root, bool withGame)
{
    Tree tree;
    tree.game = root.filePath(QStringLiteral("CARMA"));
    tree.dir = tree.game + QStringLiteral("/DATA/PIXELMAP");
    // Makes the missing parents too, so this one call creates the folders from CARMA down to the
    // deepest.
    QDir().mkpath(tree.dir + QStringLiteral("/cars/deep"));
    if (withGame) {
        QDir().mkpath(tree.game + QStringLiteral("/DATA/REG/PALETTES"));
        writeFileOrFail(tree.game + QStringLiteral("/DATA/REG/PALETTES/DRRENDER.PAL"), paletteFile());
    }
    // A.PIX holds two frames called ROAD.PIX, so their pictures would clash without a number
    // added. The 13x7 frame has rows that need padding in a BMP, and the mixed case in the names
    // has to survive the way through.
    tree.files[QStringLiteral("A.PIX")] = {patternFrame("ROAD.PIX", 64, 32, 0), patternFrame("Odd.Pix", 13, 7, 1), patternFrame("ROAD.PIX", 2, 2, 2)};
    tree.files[QStringLiteral("cars/B.pix")] = {patternFrame("wheel.pix", 5, 3, 4)};
    tree.files[QStringLiteral("cars/deep/C.Pix")] = {patternFrame("X", 4, 4, 5)};
    for (auto it = tree.files.cbegin(); it != tree.files.cend(); ++it)
        writeFileOrFail(tree.dir + QLatin1Char('/') + it.key(), encodePix(it.value()));
    // Neither file may appear in the output or in the count of PIX files.
    writeFileOrFail(tree.dir + QStringLiteral("/notes.txt"), "not a texture");
    writeFileOrFail(tree.dir + QStringLiteral("/cars/OLD.BMP"), "not a texture either");
    return tree;
}

// The palette of the game the tree's PIX files lie in, at gamma 0: what
// import-set judges the tree's pictures by.
Palette treePalette()
{
    return Palette::fromPaletteFile(paletteFile(), PaletteKind::Default);
}

QJsonArray manifestFrames(const QString& path)
{
    // Broken JSON or a missing "frames" gives an empty array instead of an error, so callers check
    // the size before they use an entry.
    return QJsonDocument::fromJson(readFileOrFail(path)).object().value(QStringLiteral("frames")).toArray();
}

// The indices and colours of an exported picture, read by Qt whatever the format.
QImage readPicture(const QString& path)
{
    QImageReader reader(path);
    return reader.read();
}

QRgb tableColour(const QByteArray& table, int k)
{
    // Entries are four bytes each, blue first, so entry 3 has its red at byte 14. The cast keeps
    // values above 127 from turning negative where char is signed.
    auto at = [&](int c) { return int(static_cast<unsigned char>(table[4 * k + c])); };
    return qRgb(at(2), at(1), at(0));
}

// A PIX file exported by export-all and the folder of its pictures.
struct Exported {
    QString pix;
    QString pictures;
    QByteArray original;
    QList<PixFrame> frames;
};

// Sets the stage for the import tests: the tree always has its game palette, and the pictures go
// to "out", outside the tree, so listings of the PIX file's folder don't contain them.
Exported exportOne(const QTemporaryDir& root, bool png)
{
    const Tree tree = makeTree(root, true);
    const QString out = root.filePath(QStringLiteral("out"));
    // A plain function can't end the test that called it, so a failed export is only logged here;
    // the caller's own checks then fail on the missing pictures.
    if (exportAll({tree.dir, out}, png).exitCode != 0)
        qWarning("export-all failed");
    const QString pix = tree.dir + QStringLiteral("/A.PIX");
    return {pix, out + QStringLiteral("/A.PIX"), readFileOrFail(pix), tree.files.value(QStringLiteral("A.PIX"))};
}

qint64 differingBytes(const QByteArray& a, const QByteArray& b)
{
    qint64 count = 0;
    // Compares position by position over the shared length. Callers pass frames of equal size,
    // where the result is the number of changed pixels that import-set should report.
    for (qsizetype k = 0; k < a.size() && k < b.size(); ++k)
        count += a[k] != b[k];
    return count;
}

// Two ways another editor may save frame 1: with a palette of its own, or with no palette at all.
enum class SetPicture { Compacted, TrueColour };
// What frame 1 should hold after the import: its old pixels, the indices the picture was made
// from, or the picture's own renumbered values.
enum class FrameAfter { Unchanged, Wanted, CompactedValues };

// A picture as an editor saves it with its palette cut to the colours used,
// numbered in the order they first appear.
struct CompactedPicture {
    IndexedImage image;
    QByteArray table;
};

CompactedPicture compact(const IndexedImage& image, const Palette& palette)
{
    // Old indices in order of first appearance, where the position in the list is the new index.
    // Pixels 9, 4, 9, 7 give the list 9, 4, 7 and become 0, 1, 0, 2.
    QList<int> used;
    for (char pixel : image.pixels)
        if (!used.contains(static_cast<unsigned char>(pixel)))
            used.append(static_cast<unsigned char>(pixel));
    CompactedPicture compacted{image, {}};
    // Every pixel was listed by the loop above, so indexOf always finds it, and with at most 256
    // entries the position fits a byte.
    for (char& pixel : compacted.image.pixels)
        pixel = static_cast<char>(used.indexOf(static_cast<unsigned char>(pixel)));
    // Colours are copied in the order of the list, four bytes each, so new index n shows the
    // colour that used[n] had.
    for (int k : used)
        compacted.table += palette.colourTable().mid(4 * k, 4);
    return compacted;
}

// Looks each index up in the palette and stores red, green and blue, so pixel p starts at byte 3p.
// Nothing of the indices survives, and an import can get them back only by matching colours.
RgbImage coloursOf(const IndexedImage& image, const Palette& palette)
{
    RgbImage colours{image.width, image.height, QByteArray(image.pixels.size() * 3, '\0')};
    for (qsizetype p = 0; p < image.pixels.size(); ++p) {
        const Rgb c = palette.colour(static_cast<unsigned char>(image.pixels[p]));
        colours.rgb[3 * p] = static_cast<char>(c.red);
        colours.rgb[3 * p + 1] = static_cast<char>(c.green);
        colours.rgb[3 * p + 2] = static_cast<char>(c.blue);
    }
    return colours;
}

} // namespace

// Lets the test tables carry both enums as columns. The macro specialises a Qt template, so it has
// to stand outside the unnamed namespace and before the first use.
Q_DECLARE_METATYPE(SetPicture)
Q_DECLARE_METATYPE(FrameAfter)

class TestBatch : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls a slot ending in _data first, then runs the slot of the same name once for
    // each row. Each run builds its own temporary folder, so rows don't affect one another.
    void exportAllWritesTheTreeWithManifests_data();
    void exportAllWritesTheTreeWithManifests();
    void exportAllGoesOnPastADamagedFile();
    void exportAllGoesOnPastAFrameThatCannotBeWritten();
    void singleExportIsEncodeBmpsBytes_data();
    void singleExportIsEncodeBmpsBytes();
    void commandFailures_data();
    void commandFailures();
    void importSetRoundTripIsByteIdentical_data();
    void importSetRoundTripIsByteIdentical();
    void importSetDryRunThenImport();
    void importSetRefusesAllForOneBadPicture_data();
    void importSetRefusesAllForOneBadPicture();
    void importSetJudgesColoursAsImportDoes_data();
    void importSetJudgesColoursAsImportDoes();
    void progressOnlyOnATerminal();
};

void TestBatch::exportAllWritesTheTreeWithManifests_data()
{
    QTest::addColumn<bool>("png");
    QTest::addColumn<bool>("withGame");
    QTest::addColumn<bool>("relative"); // folders named relative to the current directory
    QTest::newRow("BMP, the game's palette") << false << true << false;
    QTest::newRow("PNG, the game's palette") << true << true << false;
    QTest::newRow("BMP, grey without a game") << false << false << false;
    QTest::newRow("PNG, relative folder names") << true << true << true;
}

void TestBatch::exportAllWritesTheTreeWithManifests()
{
    QFETCH(bool, png);
    QFETCH(bool, withGame);
    QFETCH(bool, relative);
    QTemporaryDir root;
    const Tree tree = makeTree(root, withGame);
    const QString out = root.filePath(QStringLiteral("out/new")); // made as needed
    const QString current = QDir::currentPath();
    // From CARMA/DATA the operand PIXELMAP is the tree, and ../../out/new climbs back to the root,
    // so both kinds of row write to the same place and share the checks below.
    if (relative)
        QVERIFY(QDir::setCurrent(root.filePath(QStringLiteral("CARMA/DATA"))));
    const Run result = relative ? exportAll({QStringLiteral("PIXELMAP"), QStringLiteral("../../out/new")}, png)
                                : exportAll({tree.dir, out}, png);
    // Restored before any check, because a failing QCOMPARE returns at once and would leave the
    // later tests in a folder that is about to be deleted.
    QDir::setCurrent(current);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QByteArray());
    QVERIFY(result.out.contains("5 frames of 3 PIX files"));

    const QString ext = png ? QStringLiteral(".png") : QStringLiteral(".BMP");
    // Picture names drop the frame's suffix and keep its case. The second ROAD.PIX of A.PIX
    // becomes "ROAD (2)", while its manifest entry still carries the plain name.
    const QMap<QString, QStringList> pictures{{QStringLiteral("A.PIX"), {"ROAD", "Odd", "ROAD (2)"}},
                                              {QStringLiteral("cars/B.pix"), {"wheel"}},
                                              {QStringLiteral("cars/deep/C.Pix"), {"X"}}};
    // One manifest per PIX file and one picture per frame make 3 + 5 = 8 files. The whole list is
    // compared, so a stray file fails the test just as a missing one does.
    QStringList expectedFiles;
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it) {
        expectedFiles.append(it.key() + QStringLiteral("/manifest.json"));
        for (const QString& name : it.value())
            expectedFiles.append(it.key() + QLatin1Char('/') + name + ext);
    }
    expectedFiles.sort();
    QCOMPARE(filesBelow(out), expectedFiles);

    // Built from the palette bytes directly, so the expected colours don't depend on how
    // export-all finds the game. Empty bytes stand for no palette and give the grey table.
    const QByteArray table = withGame ? buildColourTable(paletteFile(), 0, PaletteKind::Default) : buildColourTable({}, 0, PaletteKind::Default);
    for (auto it = tree.files.cbegin(); it != tree.files.cend(); ++it) {
        const QString folder = out + QLatin1Char('/') + it.key();
        const QJsonArray entries = manifestFrames(folder + QStringLiteral("/manifest.json"));
        QCOMPARE(entries.size(), it.value().size());
        for (int k = 0; k < entries.size(); ++k) {
            const QJsonObject entry = entries[k].toObject();
            const IndexedImage& image = it.value()[k].image;
            // The default of -1 keeps a missing index from passing as 0 for the first frame.
            QCOMPARE(entry.value(QStringLiteral("index")).toInt(-1), k);
            QCOMPARE(entry.value(QStringLiteral("name")).toString().toLatin1(), it.value()[k].name);
            QCOMPARE(entry.value(QStringLiteral("width")).toInt(), image.width);
            QCOMPARE(entry.value(QStringLiteral("height")).toInt(), image.height);
            QCOMPARE(entry.value(QStringLiteral("file")).toString(), pictures.value(it.key())[k] + ext);
            // The hash covers the frame's index bytes, not the picture file, so it is the same for
            // BMP and PNG.
            QCOMPARE(entry.value(QStringLiteral("sha1")).toString().toLatin1(),
                     QCryptographicHash::hash(image.pixels, QCryptographicHash::Sha1).toHex());

            const QString picture = folder + QLatin1Char('/') + entry.value(QStringLiteral("file")).toString();
            // A BMP can be compared byte for byte. A PNG's bytes depend on its compression, so it
            // is decoded and its colours and indices are compared instead.
            if (!png) {
                QCOMPARE(readFileOrFail(picture), encodeBmp(image, table));
                continue;
            }
            const QImage back = readPicture(picture);
            QCOMPARE(back.format(), QImage::Format_Indexed8);
            // All 256 entries must be written, even for a 2x2 frame that can use four at most; a
            // shortened palette would fail here.
            QCOMPARE(back.colorCount(), 256);
            for (int c = 0; c < 256; ++c)
                QCOMPARE(back.color(c), tableColour(table, c));
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x)
                    QCOMPARE(back.pixelIndex(x, y), int(image.at(x, y)));
        }
    }
}

void TestBatch::exportAllGoesOnPastADamagedFile()
{
    QTemporaryDir root;
    const Tree tree = makeTree(root, false);
    QByteArray damaged = encodePix({patternFrame("FINE.PIX", 6, 2, 0), patternFrame("BAD.PIX", 6, 2, 1)});
    // The terms add up to byte 89, with 12 for the 6x2 pixels of the first frame. They hold for
    // this name and size alone, so a change to FINE.PIX moves the spot.
    damaged[25 + 27 + 8 + 12 + 17] = '\x80'; // the second frame's row length becomes 32768 or more
    writeFileOrFail(tree.dir + QStringLiteral("/B_DAMAGED.PIX"), damaged);
    const QString out = root.filePath(QStringLiteral("out"));
    const Run result = exportAll({tree.dir, out});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.err.count('\n'), 1);
    // The damaged file joins the tree's three, hence 1 of 4. The single line on the error stream
    // has to name it.
    QVERIFY2(result.err.startsWith("quillmark-cli: 1 of 4 PIX files") && result.err.contains("B_DAMAGED.PIX"), result.err.constData());
    // The frame before the damage and every other file are there.
    QVERIFY(QFile::exists(out + QStringLiteral("/B_DAMAGED.PIX/FINE.BMP")));
    QCOMPARE(manifestFrames(out + QStringLiteral("/B_DAMAGED.PIX/manifest.json")).size(), 1);
    QVERIFY(QFile::exists(out + QStringLiteral("/cars/deep/C.Pix/X.BMP")));
}

// One frame's file is blocked by a folder: that PIX file is reported, its
// manifest lists the frames that are on disk, and the other files are whole.
void TestBatch::exportAllGoesOnPastAFrameThatCannotBeWritten()
{
    QTemporaryDir root;
    const Tree tree = makeTree(root, false);
    const QString out = root.filePath(QStringLiteral("out"));
    // A folder of the picture's name can't be replaced by a file, which makes this one write fail
    // whatever the user's permissions are.
    QVERIFY(QDir().mkpath(out + QStringLiteral("/A.PIX/Odd.BMP")));
    const Run result = exportAll({tree.dir, out});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains("1 of 3 PIX files") && result.err.contains("A.PIX") && result.err.contains("Odd.BMP"), result.err.constData());
    // Five frames less the blocked one. A.PIX still counts among the three files, since its other
    // two frames were written.
    QVERIFY(result.out.contains("4 frames of 3 PIX files"));
    const QJsonArray listed = manifestFrames(out + QStringLiteral("/A.PIX/manifest.json"));
    QCOMPARE(listed.size(), 2);
    QCOMPARE(listed[0].toObject().value(QStringLiteral("file")).toString(), QStringLiteral("ROAD.BMP"));
    QCOMPARE(listed[1].toObject().value(QStringLiteral("file")).toString(), QStringLiteral("ROAD (2).BMP"));
    const QByteArray grey = buildColourTable({}, 0, PaletteKind::Default);
    // The third frame keeps its number and its own pixels, although the frame before it failed.
    QCOMPARE(readFileOrFail(out + QStringLiteral("/A.PIX/ROAD (2).BMP")), encodeBmp(tree.files.value(QStringLiteral("A.PIX"))[2].image, grey));
    QCOMPARE(readFileOrFail(out + QStringLiteral("/cars/B.pix/wheel.BMP")), encodeBmp(tree.files.value(QStringLiteral("cars/B.pix"))[0].image, grey));
    QCOMPARE(manifestFrames(out + QStringLiteral("/cars/deep/C.Pix/manifest.json")).size(), 1);
    // A failed write must not leave its temporary file behind either.
    QCOMPARE(filesBelow(out).filter(QStringLiteral(".tmp")), QStringList());
}

void TestBatch::singleExportIsEncodeBmpsBytes_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("cut"); // bytes taken off the end of the PIX file
    QTest::addColumn<bool>("fromImage"); // the window's way: a copy of the frame, else the mapped file's bytes
    // BMP rows are padded to four bytes: 1029 grows to 1032 and 13 to 16, while 1024 stays as it
    // is. The rows thus cover output with padding and without.
    QTest::newRow("large, rows padded, from the file") << 1029 << 1030 << 0 << false;
    QTest::newRow("large, rows padded, from a copy") << 1029 << 1030 << 0 << true;
    QTest::newRow("large, rows unpadded, from the file") << 1024 << 1100 << 0 << false;
    QTest::newRow("large, file cut short inside the rows") << 1030 << 1030 << 300000 << false;
    QTest::newRow("small, odd width") << 13 << 7 << 0 << false;
}

// A frame written row by row, bottom up, straight from where it lies, must be
// the same file as the one made whole in memory.
void TestBatch::singleExportIsEncodeBmpsBytes()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, cut);
    QFETCH(bool, fromImage);
    QByteArray pix = encodePix({patternFrame("BIG.PIX", width, height, 3)});
    // Cut after encoding, so the header still promises every row. Taking 300000 bytes from rows of
    // 1030 removes about 291 of them and ends inside one.
    pix.chop(cut);
    const FrameLocation frame = firstFrame(pix).value();
    const QByteArray table = buildColourTable(paletteFile(), 0, PaletteKind::Default);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("BIG.BMP"));
    // The target exists already and is several times longer than the result, so old bytes left at
    // its end would show in the comparison.
    writeFileOrFail(target, QByteArray(5000000, 'x')); // longer than the new file
    const IndexedImage image = readFramePixels(pix, frame);
    // Two overloads are tested against one expectation: the first gets the frame's copied pixels,
    // the second reads them from the PIX bytes at the frame's place.
    const Status written = fromImage ? writeFrameImage(target, image, table) : writeFrameImage(target, pix, frame, table);
    QVERIFY2(written.ok(), qPrintable(written.error()));
    QCOMPARE(readFileOrFail(target), encodeBmp(image, table));
    // The export must leave the target alone in its folder, with no temporary file, hidden or not.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"BIG.BMP"});
}

void TestBatch::commandFailures_data()
{
    QTest::addColumn<bool>("exporting"); // export-all, else import-set
    QTest::addColumn<QStringList>("operands"); // "@" stands for the temporary folder
    QTest::addColumn<int>("exitCode");
    // Wrong operand counts give exit code 2, and failures met while working give 1. The test also
    // tells the two apart by the number of lines they print.
    QTest::newRow("export-all: one operand") << true << QStringList{"@"} << 2;
    QTest::newRow("export-all: three operands") << true << QStringList{"@", "@/o", "@/p"} << 2;
    QTest::newRow("export-all: missing folder") << true << QStringList{"@/missing", "@/out"} << 1;
    QTest::newRow("export-all: no PIX files") << true << QStringList{"@/empty", "@/out"} << 1;
    QTest::newRow("import-set: one operand") << false << QStringList{"@/A.PIX"} << 2;
    QTest::newRow("import-set: missing PIX file") << false << QStringList{"@/NONE.PIX", "@/empty"} << 1;
    QTest::newRow("import-set: missing folder") << false << QStringList{"@/A.PIX", "@/missing"} << 1;
    QTest::newRow("import-set: no pictures at all") << false << QStringList{"@/A.PIX", "@/empty"} << 1;
    QTest::newRow("import-set: damaged manifest") << false << QStringList{"@/A.PIX", "@/badmanifest"} << 1;
}

void TestBatch::commandFailures()
{
    QFETCH(bool, exporting);
    QFETCH(QStringList, operands);
    QFETCH(int, exitCode);
    QTemporaryDir root;
    QDir(root.path()).mkdir(QStringLiteral("empty"));
    QDir(root.path()).mkdir(QStringLiteral("badmanifest"));
    writeFileOrFail(root.filePath(QStringLiteral("badmanifest/manifest.json")), "{ not json");
    // This picture has the name and size that A.PIX's one frame asks for, so an import that
    // ignored the broken manifest and went by default names would succeed and be caught.
    writeFileOrFail(root.filePath(QStringLiteral("badmanifest/ROAD.BMP")), encodeBmp(patternImage(4, 4), buildColourTable({}, 0, PaletteKind::Default)));
    const QByteArray pix = encodePix({patternFrame("ROAD.PIX", 4, 4, 0)});
    writeFileOrFail(root.filePath(QStringLiteral("A.PIX")), pix);
    // The temporary folder exists only once the test runs, so the rows name it by a mark that is
    // replaced here.
    for (QString& operand : operands)
        operand.replace(QLatin1Char('@'), root.path());
    // Taken after the setup and before the command, so any file a failing command creates or
    // removes makes the lists differ.
    const QStringList before = filesBelow(root.path());

    const Run result = exporting ? exportAll(operands) : importSet(operands, {false, {}, treePalette()});
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY(result.err.startsWith("quillmark-cli: "));
    // Failures while working explain themselves in one line; a wrong number of operands takes two.
    QCOMPARE(result.err.count('\n'), exitCode == 1 ? 1 : 2);
    QCOMPARE(filesBelow(root.path()), before);
    QCOMPARE(readFileOrFail(root.filePath(QStringLiteral("A.PIX"))), pix);
}

void TestBatch::importSetRoundTripIsByteIdentical_data()
{
    QTest::addColumn<bool>("png");
    QTest::addColumn<bool>("manifest");
    QTest::newRow("BMP by the manifest") << false << true;
    QTest::newRow("PNG by the manifest") << true << true;
    QTest::newRow("BMP by the default names") << false << false;
    QTest::newRow("PNG by the default names") << true << false;
}

void TestBatch::importSetRoundTripIsByteIdentical()
{
    QFETCH(bool, png);
    QFETCH(bool, manifest);
    QTemporaryDir root;
    const Exported exported = exportOne(root, png);
    // Without the manifest, import-set has to work out each picture's name from the frames,
    // including the "(2)" of the repeated name.
    if (!manifest)
        QVERIFY(QFile::remove(exported.pictures + QStringLiteral("/manifest.json")));
    // Names are matched as the game matches them, without regard to case.
    const QString odd = png ? QStringLiteral("Odd.png") : QStringLiteral("Odd.BMP");
    QVERIFY(QDir(exported.pictures).rename(odd, odd.toLower()));

    const Run result = importSet({exported.pix, exported.pictures}, {false, {}, treePalette()});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QByteArray());
    // Unchanged pictures still count as imported. The PIX file is rewritten with the same bytes
    // and its backup made all the same, as the checks below require.
    QVERIFY(result.out.contains("3 frames imported (0 pixels changed), 0 left unchanged"));
    QCOMPARE(readFileOrFail(exported.pix), exported.original);
    // The filter lists everything that starts with "A." and hidden files too, so a forgotten
    // temporary file of that name would appear beside the backup.
    const QStringList beside = QDir(QFileInfo(exported.pix).path()).entryList({QStringLiteral("A.*")}, QDir::Files | QDir::Hidden);
    QCOMPARE(beside, (QStringList{"A.BAK", "A.PIX"}));
    QCOMPARE(readFileOrFail(QFileInfo(exported.pix).path() + QStringLiteral("/A.BAK")), exported.original);
}

void TestBatch::importSetDryRunThenImport()
{
    QTemporaryDir root;
    const Exported exported = exportOne(root, false);
    const IndexedImage edited = patternImage(13, 7, 6);
    const QByteArray table = buildColourTable(paletteFile(), 0, PaletteKind::Default);
    // Same size and same colour table, different pixels: a valid edit of frame 1, whose changed
    // pixels are counted below for the report.
    writeFileOrFail(exported.pictures + QStringLiteral("/Odd.BMP"), encodeBmp(edited, table));
    // A picture that is gone is no error: its frame, number 2, stays as it was and its row says
    // so.
    QVERIFY(QFile::remove(exported.pictures + QStringLiteral("/ROAD (2).BMP")));
    const qint64 changed = differingBytes(exported.frames[1].image.pixels, edited.pixels);
    QVERIFY(changed > 0);
    // The pictures lie elsewhere, so this listing holds just the PIX tree and shows whether a dry
    // run wrote anything.
    const QString folder = QFileInfo(exported.pix).path();
    const QStringList before = filesBelow(folder);

    const Run dry = importSet({exported.pix, exported.pictures}, {true, {}, treePalette()});
    QCOMPARE(dry.exitCode, 0);
    QCOMPARE(dry.err, QByteArray());
    const QList<QByteArray> lines = dry.out.split('\n');
    // A heading, three frame rows and the closing line. The count is checked first because
    // indexing past the end of a QList is not allowed.
    QVERIFY(lines.size() >= 5);
    QCOMPARE(lines[0], QByteArray("frame\tname\tpicture\tcheck\tchanged"));
    QCOMPARE(lines[1], QByteArray("0\tROAD.PIX\tROAD.BMP\tok 64x32\t0"));
    QCOMPARE(lines[2], "1\tOdd.Pix\tOdd.BMP\tok 13x7\t" + QByteArray::number(changed));
    QCOMPARE(lines[3], QByteArray("2\tROAD.PIX\tROAD (2).BMP\tmissing: left unchanged\t-"));
    QVERIFY2(lines[4].contains("2 frames would be imported") && lines[4].contains("nothing was written"), lines[4].constData());
    QCOMPARE(filesBelow(folder), before);
    QCOMPARE(readFileOrFail(exported.pix), exported.original);

    // The same call without the dry run, on files the dry run left alone, so its result can be
    // compared with what was announced.
    const Run real = importSet({exported.pix, exported.pictures}, {false, {}, treePalette()});
    QCOMPARE(real.exitCode, 0);
    // Only frame 1 is replaced. The original file came from encodePix too, so encoding the edited
    // list again must give the imported file byte for byte.
    QList<PixFrame> expected = exported.frames;
    expected[1].image = edited;
    QCOMPARE(readFileOrFail(exported.pix), encodePix(expected));
    QCOMPARE(readFileOrFail(folder + QStringLiteral("/A.BAK")), exported.original);
    // The backup is the one file the import may add to the folder.
    QStringList after = before + QStringList{"A.BAK"};
    after.sort();
    QCOMPARE(filesBelow(folder), after);
}

void TestBatch::importSetRefusesAllForOneBadPicture_data()
{
    QTest::addColumn<bool>("dryRun");
    QTest::addColumn<bool>("trueColour");
    QTest::addColumn<QByteArray>("row");
    // The picture is made 12 wide for a frame of 13. No pixels are compared then, so the last
    // column holds a dash instead of a count.
    QTest::newRow("size differs") << false << false << QByteArray("1\tOdd.Pix\tOdd.BMP\tsize 12x7, frame is 13x7\t-");
    QTest::newRow("size differs, dry run") << true << false << QByteArray("1\tOdd.Pix\tOdd.BMP\tsize 12x7, frame is 13x7\t-");
    QTest::newRow("true-colour picture") << false << true << QByteArray("1\tOdd.Pix\tOdd.BMP\tno palette\t-");
}

void TestBatch::importSetRefusesAllForOneBadPicture()
{
    QFETCH(bool, dryRun);
    QFETCH(bool, trueColour);
    QFETCH(QByteArray, row);
    QTemporaryDir root;
    const Exported exported = exportOne(root, false);
    const QByteArray table = buildColourTable(paletteFile(), 0, PaletteKind::Default);
    // A good change first, which must not be written either.
    writeFileOrFail(exported.pictures + QStringLiteral("/ROAD.BMP"), encodeBmp(patternImage(64, 32, 9), table));
    if (trueColour) {
        // Qt saves an RGB32 image as a BMP without a palette. The size is right here, so the
        // missing palette is the one reason to refuse it.
        QImage picture(13, 7, QImage::Format_RGB32);
        picture.fill(qRgb(10, 200, 30));
        QVERIFY(picture.save(exported.pictures + QStringLiteral("/Odd.BMP"), "BMP"));
    } else {
        writeFileOrFail(exported.pictures + QStringLiteral("/Odd.BMP"), encodeBmp(patternImage(12, 7, 1), table));
    }
    const QString folder = QFileInfo(exported.pix).path();
    const QStringList before = filesBelow(folder);

    const Run result = importSet({exported.pix, exported.pictures}, {dryRun, {}, treePalette()});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.err.count('\n'), 1);
    QVERIFY2(result.err.startsWith("quillmark-cli: frame 1 \"Odd.Pix\": Odd.BMP") && result.err.toLower().contains("nothing was imported"),
             result.err.constData());
    // The table is printed even when the set is refused, in a dry run or not, and the row must
    // match in full, tabs included.
    QVERIFY(result.out.split('\n').contains(row));
    QCOMPARE(readFileOrFail(exported.pix), exported.original);
    // An unchanged list also shows that no backup is made when nothing is imported.
    QCOMPARE(filesBelow(folder), before);
}

void TestBatch::importSetJudgesColoursAsImportDoes_data()
{
    QTest::addColumn<SetPicture>("picture");
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("gameKnown");
    QTest::addColumn<QByteArray>("check"); // the table's check for the frame
    QTest::addColumn<FrameAfter>("after");
    // ColourChoice is not declared as a metatype here, so the choice travels through the table as
    // an int and is turned back when the options are built.
    const auto unsaid = int(ColourChoice::Unsaid);
    const auto match = int(ColourChoice::Match);
    const auto keep = int(ColourChoice::KeepIndices);
    QTest::newRow("compacted palette: refused unsaid") << SetPicture::Compacted << unsaid << true << QByteArray("colours differ")
                                                       << FrameAfter::Unchanged;
    // A 13x7 frame has 91 pixels. Each colour was taken from the game's palette, so every pixel
    // must match exactly and none by approximation.
    QTest::newRow("compacted palette, --match: the frame's indices back")
        << SetPicture::Compacted << match << true << QByteArray("matched 13x7: 91 exact, 0 approximated") << FrameAfter::Wanted;
    QTest::newRow("compacted palette, --keep-indices: its values") << SetPicture::Compacted << keep << true << QByteArray("ok 13x7")
                                                                   << FrameAfter::CompactedValues;
    // With no palette to compare against, a difference in colours can't be noticed, so the
    // picture's values are taken as they are even though nothing was chosen.
    QTest::newRow("compacted palette, no game known: its values") << SetPicture::Compacted << unsaid << false << QByteArray("ok 13x7")
                                                                  << FrameAfter::CompactedValues;
    QTest::newRow("true colour, --match") << SetPicture::TrueColour << match << true
                                          << QByteArray("matched 13x7: 91 exact, 0 approximated") << FrameAfter::Wanted;
    QTest::newRow("true colour, --keep-indices: refused") << SetPicture::TrueColour << keep << true << QByteArray("no palette")
                                                          << FrameAfter::Unchanged;
}

// The frame set follows the single import's rule, for the whole set before
// anything is written: the picture of frame 1 was saved by another editor.
void TestBatch::importSetJudgesColoursAsImportDoes()
{
    QFETCH(SetPicture, picture);
    QFETCH(int, choice);
    QFETCH(bool, gameKnown);
    QFETCH(QByteArray, check);
    QFETCH(FrameAfter, after);
    QTemporaryDir root;
    const Exported exported = exportOne(root, false);
    const Palette game = treePalette();
    // Entries 64 apart repeat in this palette: the frame keeps below 64, so a match can give its indices back.
    IndexedImage low = patternImage(13, 7, 6);
    // A pattern value of 200 becomes 8, which has the same colour in this palette. Had 200 stayed,
    // a match could return 8 and the comparison would fail although the colours agree.
    for (char& pixel : low.pixels)
        pixel = static_cast<char>(static_cast<unsigned char>(pixel) % 64);
    // Both kinds of picture are made from the same low indices, so they look alike and differ only
    // in what their pixels store.
    const CompactedPicture compacted = compact(low, game);
    writeFileOrFail(exported.pictures + QStringLiteral("/Odd.BMP"), picture == SetPicture::Compacted
                                                                        ? test::paletteBmp(compacted.image, 8, compacted.table)
                                                                        : test::rgbBmp(coloursOf(low, game)));

    const SetImportOptions options{false, {ColourChoice(choice)}, gameKnown ? std::optional<Palette>(game) : std::nullopt};
    const Run result = importSet({exported.pix, exported.pictures}, options);
    QVERIFY2(result.out.split('\n').value(2).startsWith("1\tOdd.Pix\tOdd.BMP\t" + check), result.out.constData());
    QList<PixFrame> expected = exported.frames;
    // The expected frames stay as exported, so the comparison at the end also proves that a
    // refused import wrote nothing.
    if (after == FrameAfter::Unchanged) {
        QCOMPARE(result.exitCode, 1);
        // Only a refusal for want of a choice has to name both options; when --keep-indices was
        // given, the user has already chosen.
        if (choice == int(ColourChoice::Unsaid))
            QVERIFY2(result.err.contains("--match") && result.err.contains("--keep-indices"), result.err.constData());
    } else {
        QCOMPARE(result.exitCode, 0);
        expected[1].image = after == FrameAfter::Wanted ? low : compacted.image;
    }
    QCOMPARE(readFileOrFail(exported.pix), encodePix(expected));
}

void TestBatch::progressOnlyOnATerminal()
{
    QTemporaryDir root;
    const Tree tree = makeTree(root, false);
    // The captured error stream is a temporary file and no terminal, so a successful run must
    // leave it empty.
    const Run quiet = exportAll({tree.dir, root.filePath(QStringLiteral("quiet"))});
    QCOMPARE(quiet.exitCode, 0);
    QCOMPARE(quiet.err, QByteArray());

    // The master end stays with the test to read what a terminal would show. O_NOCTTY keeps it
    // from becoming the process's controlling terminal.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        QSKIP("no pseudo-terminal to stand for a terminal");
    std::FILE* terminal = std::fopen(ptsname(master), "w");
    QVERIFY(terminal);
    std::FILE* out = std::tmpfile();
    // Called directly because capture would hand over a temporary file as the error stream. The
    // progress text waits in the pseudo-terminal until it is read below.
    const int exitCode = runExportAll({tree.dir, root.filePath(QStringLiteral("shown"))}, false, out, terminal);
    // Closing flushes what the stream still holds, so this has to come before the reading starts.
    std::fclose(terminal);
    std::fclose(out);
    QCOMPARE(exitCode, 0);
    // Without this a read could wait for more once everything has been taken. Now it fails
    // instead, and the loop ends on any result that is not positive.
    fcntl(master, F_SETFL, O_NONBLOCK);
    QByteArray shown;
    char buffer[4096];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, n);
    close(master);
    QVERIFY2(shown.contains("\rexport-all: file 3 of 3: cars/deep/C.Pix"), shown.constData());
    QVERIFY(!shown.contains('\n')); // rewritten in place, never scrolled
    QVERIFY(shown.endsWith('\r'));  // and wiped at the end
}

// Runs without a window system: QImage and its readers work with a plain QCoreApplication.
QTEST_GUILESS_MAIN(TestBatch)
#include "tst_batch.moc"
