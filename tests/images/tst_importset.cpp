/*
 * Checks that import-set puts a folder of edited pictures back into a PIX file as one step that
 * either succeeds whole or changes nothing. Apart from commandFailures, which builds its own
 * folder, the tests let exportOne make a PIX file with its pictures and manifest, alter those
 * pictures or the manifest on disk, run importSet, and then compare exit code, messages and bytes.
 * The tables of rows come from the _data functions, which Qt Test calls before the test of the
 * same name. Where nothing may be written, a listing taken after the last preparation and before
 * the run is compared with one taken afterwards.
 */
#include "BatchFixture.h"
#include "support/SymbolicLinks.h"

#include "app/CliBatch.h"
#include "core/exchange/ImportPlan.h"
#include "core/pix/BmpWriter.h"
#include "core/pix/Palette.h"
#include "core/pix/PixWriter.h"
#include "support/Fixtures.h"
#include "support/PictureFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <optional>

using namespace quill;
using namespace quill::test;

namespace {

// How the replacement picture of frame 1 is saved: as a palette BMP with a colour table of its
// own, or as an RGB BMP that holds no indices.
enum class SetPicture { Compacted, TrueColour };
// Faults planted in an otherwise good export. The first three replace a file on disk by something
// of another kind; the last three append a contradicting entry to the manifest.
enum class SetFault { FifoPicture, FolderPicture, FifoManifest, FrameListedTwice, NameMoreOftenThanFrames, NameAgainInOtherCase };

// The manifest of an exported set with `edit` applied to its frame entries.
void editManifest(const QString& path, const std::function<void(QJsonArray&)>& edit)
{
    // Qt's JSON classes are values, so root, frames and the entries taken from them are copies.
    // The edited array has to be inserted into root again before saving, or the file would keep
    // its old entries. Other members of the manifest pass through untouched.
    QJsonObject root = QJsonDocument::fromJson(readFileOrFail(path)).object();
    QJsonArray frames = root.value(QStringLiteral("frames")).toArray();
    edit(frames);
    root.insert(QStringLiteral("frames"), frames);
    writeFileOrFail(path, QJsonDocument(root).toJson());
}
// What frame 1 must hold after the run: its exported pixels, the indices the picture was made
// from, or the raw index values of the compacted picture.
enum class FrameAfter { Unchanged, Wanted, CompactedValues };

} // namespace

// QTest::addColumn and QFETCH carry values through QVariant, which needs these types registered.
// The macro specialises a Qt template, so it has to stand outside the unnamed namespace that holds
// the enums.
Q_DECLARE_METATYPE(SetPicture)
Q_DECLARE_METATYPE(SetFault)
Q_DECLARE_METATYPE(FrameAfter)

class TestImportSet : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds tests among the private slots. A slot ending in _data must keep exactly the
    // name of its test, or the test would run without its rows and QFETCH would find no data.
    void commandFailures_data();
    void commandFailures();
    void importSetRoundTripIsByteIdentical_data();
    void importSetRoundTripIsByteIdentical();
    void importSetDryRunThenImport();
    void importSetThroughALinkNamesTheBackupItMade();
    void importSetRefusesAllForOneBadPicture_data();
    void importSetRefusesAllForOneBadPicture();
    void importSetJudgesColoursAsImportDoes_data();
    void importSetJudgesColoursAsImportDoes();
    void importSetRefusesWhatItCannotTellApart_data();
    void importSetRefusesWhatItCannotTellApart();
    void importSetTellsMovedPixelsApart();
};

void TestImportSet::commandFailures_data()
{
    QTest::addColumn<bool>("exporting"); // export-all, else import-set
    QTest::addColumn<QStringList>("operands"); // "@" stands for the temporary folder
    QTest::addColumn<int>("exitCode");
    // A wrong number of operands gives exit code 2. The rows with the right number of operands but
    // an unusable file or folder give 1. The distinction also decides how many lines of error text
    // the test expects.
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

void TestImportSet::commandFailures()
{
    QFETCH(bool, exporting);
    QFETCH(QStringList, operands);
    QFETCH(int, exitCode);
    QTemporaryDir root;
    QDir(root.path()).mkdir(QStringLiteral("empty"));
    QDir(root.path()).mkdir(QStringLiteral("badmanifest"));
    // This is deliberately not valid JSON. A picture with the frame's default name and size goes
    // beside it, so an import that ignored the manifest and fell back to default names would find
    // something to take instead of failing for lack of pictures.
    writeFileOrFail(root.filePath(QStringLiteral("badmanifest/manifest.json")), "{ not json");
    writeFileOrFail(root.filePath(QStringLiteral("badmanifest/ROAD.BMP")), encodeBmp(patternImage(4, 4), Palette::fromPaletteFile({}, PaletteKind::Default).colourTable()));
    const QByteArray pix = encodePix({patternFrame("ROAD.PIX", 4, 4, 0)});
    writeFileOrFail(root.filePath(QStringLiteral("A.PIX")), pix);
    // The temporary path is known only now, after the rows were built, so the placeholder is
    // filled in here. A row such as "@/out" becomes a path below root that does not exist yet.
    for (QString& operand : operands)
        operand.replace(QLatin1Char('@'), root.path());
    // Taken after the setup, so a difference later on can only come from the command itself.
    const QStringList before = filesBelow(root.path());

    // The import options are, in order, the dry-run flag, the colour choice and the game's
    // palette. An empty colour choice means that the user said nothing about colours.
    const Run result = exporting ? exportAll(operands) : importSet(operands, {false, {}, treePalette()});
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY(result.err.startsWith("quillmark-cli: "));
    // A failure over files is told in exactly one line; wrong usage takes two. Counting line ends
    // also catches a message that is printed twice.
    QCOMPARE(result.err.count('\n'), exitCode == 1 ? 1 : 2);
    QCOMPARE(filesBelow(root.path()), before);
    QCOMPARE(readFileOrFail(root.filePath(QStringLiteral("A.PIX"))), pix);
}

void TestImportSet::importSetRoundTripIsByteIdentical_data()
{
    QTest::addColumn<bool>("png");
    QTest::addColumn<bool>("manifest");
    // The four rows cross both picture formats with both ways of pairing pictures and frames,
    // since the pairing by default names has to find the right file extension by itself.
    QTest::newRow("BMP by the manifest") << false << true;
    QTest::newRow("PNG by the manifest") << true << true;
    QTest::newRow("BMP by the default names") << false << false;
    QTest::newRow("PNG by the default names") << true << false;
}

void TestImportSet::importSetRoundTripIsByteIdentical()
{
    QFETCH(bool, png);
    QFETCH(bool, manifest);
    QTemporaryDir root;
    // Holds the paths of the PIX file and of the picture folder, together with the exported frames
    // and the original bytes of the file, which serve as the reference below.
    const Exported exported = exportOne(root, png);
    if (!manifest)
        QVERIFY(QFile::remove(exported.pictures + QStringLiteral("/manifest.json")));
    // Names are matched as the game matches them, without regard to case.
    const QString odd = png ? QStringLiteral("Odd.png") : QStringLiteral("Odd.BMP");
    QVERIFY(QDir(exported.pictures).rename(odd, odd.toLower()));

    // The renamed picture now differs in case from the name it was exported under. On a
    // case-sensitive file system a plain lookup would miss it and frame 1 would count as left
    // unchanged.
    const Run result = importSet({exported.pix, exported.pictures}, {false, {}, treePalette()});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QByteArray());
    // Frames are counted as imported even when their pixels equal the old ones: three pictures
    // were found, so the summary says 3 with 0 pixels changed, not 3 left unchanged.
    QVERIFY(result.out.contains("3 frames imported (0 pixels changed), 0 left unchanged"));
    QCOMPARE(readFileOrFail(exported.pix), exported.original);
    // The listing is sorted by name, so A.BAK comes before A.PIX. Comparing the whole list also
    // shows that no other file starting with "A." stays behind.
    const QStringList beside = QDir(QFileInfo(exported.pix).path()).entryList({QStringLiteral("A.*")}, QDir::Files | QDir::Hidden);
    QCOMPARE(beside, (QStringList{"A.BAK", "A.PIX"}));
    // A backup is made even though the import changed no pixel, and it holds the bytes from before
    // the import.
    QCOMPARE(readFileOrFail(QFileInfo(exported.pix).path() + QStringLiteral("/A.BAK")), exported.original);
}

void TestImportSet::importSetDryRunThenImport()
{
    QTemporaryDir root;
    const Exported exported = exportOne(root, false);
    // The new picture keeps the frame's size of 13x7, since another size would be refused. Only
    // the pattern differs from the exported one.
    const IndexedImage edited = patternImage(13, 7, 6);
    const QByteArray table = Palette::fromPaletteFile(paletteFile(), PaletteKind::Default).colourTable();
    writeFileOrFail(exported.pictures + QStringLiteral("/Odd.BMP"), encodeBmp(edited, table));
    // Frame 2 loses its picture. That is no error: the frame keeps its pixels, the table says so,
    // and the other frames are still imported.
    QVERIFY(QFile::remove(exported.pictures + QStringLiteral("/ROAD (2).BMP")));
    const qint64 changed = differingBytes(exported.frames[1].image.pixels, edited.pixels);
    // Guards the test itself. If both patterns happened to be equal, the count of changed pixels
    // would be 0 and the checks below would pass without an edit.
    QVERIFY(changed > 0);
    const QString folder = QFileInfo(exported.pix).path();
    const QStringList before = filesBelow(folder);

    const Run dry = importSet({exported.pix, exported.pictures}, {true, {}, treePalette()});
    QCOMPARE(dry.exitCode, 0);
    QCOMPARE(dry.err, QByteArray());
    const QList<QByteArray> lines = dry.out.split('\n');
    // Indexing past the end of a list is not allowed, so the size is checked first: one heading,
    // three frames and the summary make five lines.
    QVERIFY(lines.size() >= 5);
    QCOMPARE(lines[0], QByteArray("frame\tname\tpicture\tcheck\tchanged"));
    // Frame 0 was exported and not edited, so its picture is fit for import with 0 changed pixels.
    QCOMPARE(lines[1], QByteArray("0\tROAD.PIX\tROAD.BMP\tok 64x32\t0"));
    QCOMPARE(lines[2], "1\tOdd.Pix\tOdd.BMP\tok 13x7\t" + QByteArray::number(changed));
    QCOMPARE(lines[3], QByteArray("2\tROAD.PIX\tROAD (2).BMP\tmissing: left unchanged\t-"));
    // The 2 are frames 0 and 1. Frame 0 counts although nothing in it differs, and frame 2 does
    // not because its picture is gone.
    QVERIFY2(lines[4].contains("2 frames would be imported") && lines[4].contains("nothing was written"), lines[4].constData());
    QCOMPARE(filesBelow(folder), before);
    QCOMPARE(readFileOrFail(exported.pix), exported.original);

    // The same operands again, with only the dry-run flag cleared, so the real run has to do what
    // the table above announced.
    const Run real = importSet({exported.pix, exported.pictures}, {false, {}, treePalette()});
    QCOMPARE(real.exitCode, 0);
    // The expected file is built by encoding the old frames with frame 1 replaced. Comparing whole
    // files also proves that frames 0 and 2 and the layout came through intact.
    QList<PixFrame> expected = exported.frames;
    expected[1].image = edited;
    QCOMPARE(readFileOrFail(exported.pix), encodePix(expected));
    QCOMPARE(readFileOrFail(folder + QStringLiteral("/A.BAK")), exported.original);
    // The list is sorted again after the backup's name is appended, because the comparison depends
    // on the order as well as on the names.
    QStringList after = before + QStringList{"A.BAK"};
    after.sort();
    QCOMPARE(filesBelow(folder), after);
}

// The backup is made beside the file a link points to, and the summary must
// name that file, not one beside the link that does not exist.
void TestImportSet::importSetThroughALinkNamesTheBackupItMade()
{
    QTemporaryDir root;
    const Exported exported = exportOne(root, false);
    writeFileOrFail(exported.pictures + QStringLiteral("/Odd.BMP"),
                    encodeBmp(patternImage(13, 7, 6), Palette::fromPaletteFile(paletteFile(), PaletteKind::Default).colourTable()));
    // The link lies in a second temporary folder. Within the same folder, a backup beside the link
    // and one beside its target could not be told apart by their path.
    QTemporaryDir elsewhere;
    const QString link = elsewhere.filePath(QStringLiteral("LINKED.PIX"));
    QUILLMARK_NEEDS_SYMBOLIC_LINKS();
    QVERIFY(QFile::link(exported.pix, link));

    const Run run = importSet({link, exported.pictures}, {false, {}, treePalette()});
    QCOMPARE(run.exitCode, 0);
    // Named after the target A.PIX, not after LINKED.PIX, and placed in the target's folder.
    const QString backup = QFileInfo(exported.pix).path() + QStringLiteral("/A.BAK");
    QCOMPARE(readFileOrFail(backup), exported.original);
    QVERIFY2(run.out.contains(("the backup is " + backup).toLocal8Bit()), run.out.constData());
}

void TestImportSet::importSetRefusesAllForOneBadPicture_data()
{
    QTest::addColumn<bool>("dryRun");
    QTest::addColumn<bool>("trueColour");
    // A complete table row is expected on standard output, even though the run fails and its
    // message goes to the error output.
    QTest::addColumn<QByteArray>("row");
    // The replacement is one pixel narrower than the frame, 12 against 13. The changed column
    // shows a dash because no comparison is possible.
    QTest::newRow("size differs") << false << false << QByteArray("1\tOdd.Pix\tOdd.BMP\tsize 12x7, frame is 13x7\t-");
    QTest::newRow("size differs, dry run") << true << false << QByteArray("1\tOdd.Pix\tOdd.BMP\tsize 12x7, frame is 13x7\t-");
    QTest::newRow("true-colour picture") << false << true << QByteArray("1\tOdd.Pix\tOdd.BMP\tno palette\t-");
}

void TestImportSet::importSetRefusesAllForOneBadPicture()
{
    QFETCH(bool, dryRun);
    QFETCH(bool, trueColour);
    QFETCH(QByteArray, row);
    QTemporaryDir root;
    const Exported exported = exportOne(root, false);
    const QByteArray table = Palette::fromPaletteFile(paletteFile(), PaletteKind::Default).colourTable();
    // A good change first, which must not be written either.
    writeFileOrFail(exported.pictures + QStringLiteral("/ROAD.BMP"), encodeBmp(patternImage(64, 32, 9), table));
    if (trueColour) {
        // An RGB32 image has no colour table, so Qt saves it as a BMP without indices. The size is
        // right at 13x7, which leaves the missing palette as the reason for the refusal.
        QImage picture(13, 7, QImage::Format_RGB32);
        picture.fill(qRgb(10, 200, 30));
        QVERIFY(picture.save(exported.pictures + QStringLiteral("/Odd.BMP"), "BMP"));
    } else {
        writeFileOrFail(exported.pictures + QStringLiteral("/Odd.BMP"), encodeBmp(patternImage(12, 7, 1), table));
    }
    const QString folder = QFileInfo(exported.pix).path();
    // Listed after both pictures are replaced. The equal listing at the end therefore also rules
    // out a backup made before the refusal.
    const QStringList before = filesBelow(folder);

    const Run result = importSet({exported.pix, exported.pictures}, {dryRun, {}, treePalette()});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.err.count('\n'), 1);
    // The message has to name the frame by number and name as well as the picture, so that the
    // user can find the one file that stopped the set.
    QVERIFY2(result.err.startsWith("quillmark-cli: frame 1 \"Odd.Pix\": Odd.BMP") && result.err.toLower().contains("nothing was imported"),
             result.err.constData());
    QVERIFY(result.out.split('\n').contains(row));
    QCOMPARE(readFileOrFail(exported.pix), exported.original);
    QCOMPARE(filesBelow(folder), before);
}

void TestImportSet::importSetJudgesColoursAsImportDoes_data()
{
    QTest::addColumn<SetPicture>("picture");
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("gameKnown");
    QTest::addColumn<QByteArray>("check"); // the table's check for the frame
    QTest::addColumn<FrameAfter>("after");
    // The choices travel through the table as plain int, which needs no registration with Qt's
    // type system. The test casts them back to ColourChoice when it builds the options.
    const auto unsaid = int(ColourChoice::Unsaid);
    const auto match = int(ColourChoice::Match);
    const auto keep = int(ColourChoice::KeepIndices);
    QTest::newRow("compacted palette: refused unsaid") << SetPicture::Compacted << unsaid << true << QByteArray("colours differ")
                                                       << FrameAfter::Unchanged;
    // All 13 * 7 = 91 pixels count as exact, because each colour in the picture was taken from the
    // game's palette in the first place.
    QTest::newRow("compacted palette, --match: the frame's indices back")
        << SetPicture::Compacted << match << true << QByteArray("matched 13x7: 91 exact, 0 approximated") << FrameAfter::Wanted;
    QTest::newRow("compacted palette, --keep-indices: its values") << SetPicture::Compacted << keep << true << QByteArray("ok 13x7")
                                                                   << FrameAfter::CompactedValues;
    // Without a game palette there is nothing to compare the picture's colours with, so its index
    // values are taken as they stand, even though no choice was given.
    QTest::newRow("compacted palette, no game known: its values") << SetPicture::Compacted << unsaid << false << QByteArray("ok 13x7")
                                                                  << FrameAfter::CompactedValues;
    QTest::newRow("true colour, --match") << SetPicture::TrueColour << match << true
                                          << QByteArray("matched 13x7: 91 exact, 0 approximated") << FrameAfter::Wanted;
    // Keeping indices is impossible here, since a true-colour picture has none to keep.
    QTest::newRow("true colour, --keep-indices: refused") << SetPicture::TrueColour << keep << true << QByteArray("no palette")
                                                          << FrameAfter::Unchanged;
}

// The frame set follows the single import's rule, for the whole set before
// anything is written: the picture of frame 1 was saved by another editor.
void TestImportSet::importSetJudgesColoursAsImportDoes()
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
    // The cast to unsigned char matters where char is signed. Byte 200 would be read as -56, and
    // -56 % 64 stays -56, which is byte 200 again; as unsigned, it becomes 8.
    for (char& pixel : low.pixels)
        pixel = static_cast<char>(static_cast<unsigned char>(pixel) % 64);
    // The compacted image has to be read with its own table. Its index values mean other colours
    // in the game's palette, which is what the colour check must notice.
    const CompactedPicture compacted = compact(low, game);
    writeFileOrFail(exported.pictures + QStringLiteral("/Odd.BMP"), picture == SetPicture::Compacted
                                                                        ? test::paletteBmp(compacted.image, 8, compacted.table)
                                                                        : test::rgbBmp(coloursOf(low, game)));

    // An absent palette, not an empty one, tells the import that the game is unknown.
    const SetImportOptions options{false, {ColourChoice(choice)}, gameKnown ? std::optional<Palette>(game) : std::nullopt};
    const Run result = importSet({exported.pix, exported.pictures}, options);
    QVERIFY2(result.out.split('\n').value(2).startsWith("1\tOdd.Pix\tOdd.BMP\t" + check), result.out.constData());
    QList<PixFrame> expected = exported.frames;
    if (after == FrameAfter::Unchanged) {
        QCOMPARE(result.exitCode, 1);
        // Only a refusal for want of a choice has to point to both options. In the other refused
        // row the user has already chosen --keep-indices.
        if (choice == int(ColourChoice::Unsaid))
            QVERIFY2(result.err.contains("--match") && result.err.contains("--keep-indices"), result.err.constData());
    } else {
        QCOMPARE(result.exitCode, 0);
        // Matching must give back the indices of low, while keeping must store the compacted
        // values themselves, even though they show other colours in the game.
        expected[1].image = after == FrameAfter::Wanted ? low : compacted.image;
    }
    QCOMPARE(readFileOrFail(exported.pix), encodePix(expected));
}

void TestImportSet::importSetRefusesWhatItCannotTellApart_data()
{
    QTest::addColumn<SetFault>("fault");
    // Each of these words must occur in the message, so the file at fault and the reason are both
    // checked without fixing the full wording.
    QTest::addColumn<QStringList>("told"); // in the one line of the refusal
    QTest::newRow("a FIFO in place of a picture") << SetFault::FifoPicture << QStringList{"Odd.BMP", "not a regular file"};
    QTest::newRow("a folder in place of a picture") << SetFault::FolderPicture << QStringList{"Odd.BMP", "folder"};
    QTest::newRow("a FIFO in place of the manifest") << SetFault::FifoManifest << QStringList{"manifest.json", "not a regular file"};
    QTest::newRow("a frame number listed twice") << SetFault::FrameListedTwice << QStringList{"manifest.json", "lists frame 1 twice"};
    QTest::newRow("a name listed more often than the file has it")
        << SetFault::NameMoreOftenThanFrames << QStringList{"manifest.json", "names frame \"Odd.Pix\" 2 times"};
    QTest::newRow("a name listed again in other letter case, the game's one name")
        << SetFault::NameAgainInOtherCase << QStringList{"manifest.json", "names frame \"Odd.Pix\" 2 times"};
}

// What the set cannot be sure of refuses all of it: a picture that cannot be
// read is not a missing one, and of two entries for one frame neither is
// taken in silence.
void TestImportSet::importSetRefusesWhatItCannotTellApart()
{
    QFETCH(SetFault, fault);
    QFETCH(QStringList, told);
    QTemporaryDir root;
    const Exported exported = exportOne(root, false);
    const QByteArray table = Palette::fromPaletteFile(paletteFile(), PaletteKind::Default).colourTable();
    // A good change, which must not be written either.
    writeFileOrFail(exported.pictures + QStringLiteral("/ROAD.BMP"), encodeBmp(patternImage(64, 32, 9), table));
    const QString odd = exported.pictures + QStringLiteral("/Odd.BMP");
    const QString manifest = exported.pictures + QStringLiteral("/manifest.json");
#ifdef Q_OS_WIN
    // Skipping ends the test here, so on Windows the two FIFO cases below are never reached; their
    // bodies are compiled out because mkfifo is not available there.
    if (fault == SetFault::FifoPicture || fault == SetFault::FifoManifest)
        QSKIP("FIFOs are POSIX's");
#endif
    switch (fault) {
    case SetFault::FifoPicture:
#ifndef Q_OS_WIN
        // No process writes to this FIFO, so an ordinary blocking open for reading would hang. The
        // import has to look at the kind of file before opening it.
        QVERIFY(QFile::remove(odd) && ::mkfifo(QFile::encodeName(odd).constData(), 0600) == 0);
#endif
        break;
    case SetFault::FolderPicture:
        // The folder takes the very name of the picture, so a lookup by name succeeds and only the
        // kind of entry is wrong.
        QVERIFY(QFile::remove(odd) && QDir().mkdir(odd));
        break;
    case SetFault::FifoManifest:
#ifndef Q_OS_WIN
        QVERIFY(QFile::remove(manifest) && ::mkfifo(QFile::encodeName(manifest).constData(), 0600) == 0);
#endif
        break;
    case SetFault::FrameListedTwice:
        // The copy keeps its index of 1 but points to ROAD.BMP, so two entries claim frame 1 with
        // different pictures. Taking either one would be a guess.
        editManifest(manifest, [](QJsonArray& frames) {
            QJsonObject again = frames.at(1).toObject();
            again.insert(QStringLiteral("file"), QStringLiteral("ROAD.BMP"));
            frames.append(again);
        });
        break;
    case SetFault::NameMoreOftenThanFrames:
        // Index 7 is not a frame of this three-frame file and not a repeated number. What remains
        // is the name: Odd.Pix is listed twice, but the file has it once.
        editManifest(manifest, [](QJsonArray& frames) {
            QJsonObject again = frames.at(1).toObject();
            again.insert(QStringLiteral("index"), 7);
            frames.append(again);
        });
        break;
    case SetFault::NameAgainInOtherCase:
        // As in the case above, but spelled ODD.PIX. The names have to be compared without regard
        // to case to count 2, and the message uses the spelling Odd.Pix.
        editManifest(manifest, [](QJsonArray& frames) {
            QJsonObject again = frames.at(1).toObject();
            again.insert(QStringLiteral("index"), 7);
            again.insert(QStringLiteral("name"), QStringLiteral("ODD.PIX"));
            frames.append(again);
        });
        break;
    }
    const QString folder = QFileInfo(exported.pix).path();
    // Taken after the fault is planted, so the replaced or edited file belongs to the expected
    // state.
    const QStringList before = filesBelow(folder);

    const Run result = importSet({exported.pix, exported.pictures}, {false, {}, treePalette()});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.err.count('\n'), 1);
    for (const QString& word : told)
        QVERIFY2(result.err.contains(word.toUtf8()), result.err.constData());
    QCOMPARE(readFileOrFail(exported.pix), exported.original);
    QCOMPARE(filesBelow(folder), before);
}

// The tree's palette repeats every 64 entries, so a picture in the game's own
// colours comes back from a match with 69 as 5: the table says so rather
// than count those pixels as matched exactly.
void TestImportSet::importSetTellsMovedPixelsApart()
{
    QTemporaryDir root;
    const Exported exported = exportOne(root, false);
    QByteArray table = treePalette().colourTable();
    // Entry 255 starts at byte 4 * 255 = 1020. The length of 4 is given because the last byte is
    // zero and would otherwise be taken for the end of the string.
    table.replace(4 * 255, 4, QByteArray("\x03\x02\x01\x00", 4)); // a colour the palette lacks
    // One index for each outcome: 5 is matched to itself, 69 = 5 + 64 has the same colour as 5 and
    // moves there, and 255 carries the changed colour and can only be approximated.
    const int used[] = {5, 69, 255};
    IndexedImage picture = patternImage(13, 7);
    qint64 count[3] = {};
    // The three indices take turns over 91 pixels, which gives counts of 31, 30 and 30. They are
    // counted here instead of being written into the expected text.
    for (qsizetype p = 0; p < picture.pixels.size(); ++p) {
        picture.pixels[p] = static_cast<char>(used[p % 3]);
        ++count[p % 3];
    }
    writeFileOrFail(exported.pictures + QStringLiteral("/Odd.BMP"), paletteBmp(picture, 8, table));

    const Run result = importSet({exported.pix, exported.pictures}, {false, {ColourChoice::Match}, treePalette()});
    QVERIFY2(result.exitCode == 0, result.err.constData());
    const QByteArray check = "matched 13x7: " + QByteArray::number(count[0]) + " exact, " + QByteArray::number(count[1]) +
                             " moved to another index of the same colour, " + QByteArray::number(count[2]) + " approximated";
    QVERIFY2(result.out.split('\n').value(2).startsWith("1\tOdd.Pix\tOdd.BMP\t" + check), result.out.constData());
    // The file is read again after the import, so the pixels checked are those stored in frame 1
    // and not those the report speaks of.
    const QByteArray after = readFileOrFail(exported.pix);
    const IndexedImage written = readFramePixels(after, indexFrames(after).frames.value(1));
    // Pixels drawn with 5 and with 69 must both end up as 5. Those drawn with 255 are left out,
    // since the test does not lay down which index is nearest.
    for (qsizetype p = 0; p < picture.pixels.size(); ++p)
        if (used[p % 3] != 255)
            QCOMPARE(written.pixels[p], char(5));
}

// Supplies main() with a QCoreApplication, so no display is needed. The .moc file is included
// after it because a class with Q_OBJECT that is defined in a .cpp file needs its generated code
// in the same translation unit.
QTEST_GUILESS_MAIN(TestImportSet)
#include "tst_importset.moc"
