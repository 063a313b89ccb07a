#include "core/pix/BmpWriter.h"
#include "core/pix/Palette.h"
#include "images/PictureImport.h"
#include "support/PictureFiles.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace quill;
using namespace quill::test;

namespace {

constexpr int kWidth = 13; // odd, so rows of less than a byte per pixel end inside a byte
constexpr int kHeight = 7;

// Entries 0 to 15 are the grey levels 17 k (every level of a 1, 2 or 4-bit
// grey picture); the others are distinct colours that are not grey.
Palette gamePalette()
{
    // An entry has four bytes: blue, green, red and a zero. Entry 5 is the grey 85; entry 100 has
    // red 100, green 700 & 0xFF = 188 and blue 155.
    QByteArray table(1024, '\0');
    for (int k = 0; k < 256; ++k) {
        const int red = k < 16 ? 17 * k : k;
        const int green = k < 16 ? 17 * k : (7 * k) & 0xFF;
        const int blue = k < 16 ? 17 * k : 255 - k;
        table[4 * k] = static_cast<char>(blue);
        table[4 * k + 1] = static_cast<char>(green);
        table[4 * k + 2] = static_cast<char>(red);
    }
    return Palette::fromColourTable(table);
}

// Asks `index` for the value of each pixel, row by row. The values must lie in 0 to 255, as only
// the low byte is stored.
IndexedImage imageOf(int width, int height, const std::function<int(int, int)>& index)
{
    IndexedImage image{width, height, QByteArray(qsizetype(width) * height, '\0')};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.rowData(y)[x] = static_cast<char>(index(x, y));
    return image;
}

// The same picture with every index replaced through `map`.
IndexedImage renumbered(const IndexedImage& image, const std::function<int(int)>& map)
{
    return imageOf(image.width, image.height, [&](int x, int y) { return map(image.at(x, y)); });
}

// The colour table entries of `indices`, in that order, from the game's palette.
QByteArray gameEntries(const QList<int>& indices)
{
    const QByteArray game = gamePalette().colourTable();
    QByteArray table;
    // An entry's place in the result is its place in `indices`, so a picture that uses this table
    // must be numbered by that place and not by the game's index.
    for (int k : indices)
        table += game.mid(4 * k, 4);
    return table;
}

// Passed to gameEntries, this gives the unchanged start of the game's table, where the index in
// the file and the index in the game are the same.
QList<int> firstIndices(int count)
{
    QList<int> indices;
    for (int k = 0; k < count; ++k)
        indices.append(k);
    return indices;
}

// Twenty game colours far apart in the table, used by a picture that an
// editor saved with its palette cut to the colours used and sorted anew.
const QList<int> kUsed = [] {
    QList<int> used;
    // 37 and 240 have no common factor, so the twenty values differ: 16, 53, 90 and so on, until k
    // = 7 wraps from 259 to 19 and gives 35. Adding 16 keeps them clear of the grey entries.
    for (int k = 0; k < 20; ++k)
        used.append(16 + (k * 37) % 240);
    return used;
}();

// At the default 13 x 7 the sum x + 3 y runs from 0 to 30, so all 20 colours occur. A frame of 5 x
// 3 only gets to 10 and shows 11 of them.
IndexedImage wantedFrame(int width = kWidth, int height = kHeight)
{
    return imageOf(width, height, [](int x, int y) { return kUsed[(x + 3 * y) % kUsed.size()]; });
}

// The compacted picture: index n is the n-th largest of the used game indices.
int compactedIndex(int gameIndex)
{
    // Sorted downwards the list starts 239, 238, 220 and ends 17, 16, so 239 becomes 0 and 16
    // becomes 19. An index that is not in kUsed gives -1, so only pictures drawn from kUsed can be
    // renumbered this way.
    QList<int> order = kUsed;
    std::sort(order.begin(), order.end(), std::greater<>());
    return int(order.indexOf(gameIndex));
}

QByteArray compactedTable()
{
    QList<int> order = kUsed;
    // Must sort exactly as compactedIndex does, or the renumbered pixels would point at other
    // colours.
    std::sort(order.begin(), order.end(), std::greater<>());
    return gameEntries(order);
}

QByteArray rgbPng(const RgbImage& picture)
{
    QList<QByteArray> rows;
    for (int y = 0; y < picture.height; ++y)
        rows.append(picture.rgb.mid(qsizetype(y) * picture.width * 3, qsizetype(picture.width) * 3));
    // Bit depth 8 with PNG colour type 2 is plain RGB without a palette, three bytes per pixel,
    // hence rows of 3 x width bytes.
    return pngFile(picture.width, picture.height, 8, 2, rows);
}

// A grey picture of `depth` bits whose levels are the game's grey entries
// 0 to 15: what the frame should get when its colours are matched.
struct GreyCase {
    IndexedImage levels;
    IndexedImage frame;
};

GreyCase greyCase(int depth)
{
    // Depth 1 gives 2 levels with step 15, depth 2 gives 4 with step 5. From depth 4 on it is 16
    // levels with step 1, because the palette has no more greys to match.
    const int levelCount = depth >= 4 ? 16 : 1 << depth;
    const int step = 15 / (levelCount - 1); // game entries 17 * step apart
    const IndexedImage frame = imageOf(kWidth, kHeight, [&](int x, int y) { return step * ((x + y) % levelCount); });
    // Below 8 bits the file holds the number of the level: at depth 2 entry 10 is level 2 of 3,
    // the grey 170, which is 17 x 10. From 8 bits on the value is the grey itself.
    const auto level = [&](int entry) { return depth >= 8 ? 17 * entry : entry / step; };
    return {renumbered(frame, level), frame};
}

// `pixels` is what the frame gets, of the frame's size; null for a refusal
// (of a frame of kWidth x kHeight).
void addRow(const char* name, const QByteArray& file, ColourChoice choice, bool game, ImportAction action, Refusal refusal,
            const IndexedImage& pixels)
{
    // A refusal brings no pixels to take the size from, so it is tried against the default frame.
    const QSize frame = pixels.isNull() ? QSize(kWidth, kHeight) : QSize(pixels.width, pixels.height);
    // The enums travel as int, as their columns are declared, and the test casts or compares them
    // as such.
    QTest::newRow(name) << file << frame << int(choice) << game << int(action) << int(refusal) << pixels.pixels;
}

// Pictures with a palette of their own. Whether their values may be kept turns on whether the
// colours they stand for are the game's at the same indices.
void addKindsOfIndices()
{
    const IndexedImage wanted = wantedFrame();
    const QByteArray game = gamePalette().colourTable();
    // The same colours under other numbers: 239 is stored as 0, so keeping the values would show
    // the game's entry 0 where entry 239 belongs.
    const IndexedImage compacted = renumbered(wanted, compactedIndex);
    const QByteArray png8 = indexedPng(compacted, 8, compactedTable());
    const QByteArray bmp8 = encodeBmp(compacted, compactedTable());
    using enum ImportAction;
    addRow("export's own BMP: kept", encodeBmp(wanted, game), ColourChoice::Unsaid, true, Keep, Refusal::None, wanted);
    QByteArray unusedDiffers = game;
    // Turns the blue of entry 0 from 0 into 64. The frame's indices start at 16, so no pixel
    // changes its colour and the values still agree with the game.
    unusedDiffers[0] = static_cast<char>(unusedDiffers[0] ^ 0x40); // entry 0: no pixel uses it
    addRow("own table differs only where unused: kept", indexedPng(wanted, 8, unusedDiffers), ColourChoice::Unsaid, true, Keep,
           Refusal::None, wanted);
    addRow("compacted PNG8: refused unsaid", png8, ColourChoice::Unsaid, true, Refuse, Refusal::ColoursDiffer, {});
    addRow("compacted PNG8: matched back", png8, ColourChoice::Match, true, NeedsMatching, Refusal::None, wanted);
    // Asked for outright, the values 0 to 19 go into the frame although the game shows other
    // colours for them.
    addRow("compacted PNG8: its values kept on request", png8, ColourChoice::KeepIndices, true, Keep, Refusal::None, compacted);
    // With no game palette there is nothing that the colours of the file could contradict.
    addRow("compacted PNG8, no game known: values kept", png8, ColourChoice::Unsaid, false, Keep, Refusal::None, compacted);
    addRow("compacted 8-bit BMP: matched back", bmp8, ColourChoice::Match, true, NeedsMatching, Refusal::None, wanted);

    const IndexedImage sixteen = imageOf(kWidth, kHeight, [](int x, int y) { return kUsed[(x + y) % 16]; });
    const QByteArray bmp4 = paletteBmp(renumbered(sixteen, compactedIndex), 4, compactedTable().first(4 * 16));
    addRow("4-bit BMP of its own 16 colours: refused unsaid", bmp4, ColourChoice::Unsaid, true, Refuse, Refusal::ColoursDiffer, {});
    // These three are numbered by the game's own first entries, so even a short table agrees with
    // it. The packed pixels must come out as plain values of 0 to 15, 0 to 1 and 0 to 3.
    const IndexedImage sixteenLow = imageOf(kWidth, kHeight, [](int x, int y) { return (x * 5 + y) % 16; });
    const IndexedImage twoLow = imageOf(kWidth, kHeight, [](int x, int y) { return (x + y * y) % 3 == 0 ? 1 : 0; });
    const IndexedImage fourLow = imageOf(kWidth, kHeight, [](int x, int y) { return (x + 2 * y) % 4; });
    addRow("4-bit BMP in the game's first colours: true values", paletteBmp(sixteenLow, 4, gameEntries(firstIndices(16))),
           ColourChoice::Unsaid, true, Keep, Refusal::None, sixteenLow);
    // Entry 0 is black and entry 1 the dark grey 17. A decoder that took a set bit for the darker
    // colour would swap the two values throughout.
    addRow("1-bit BMP, darker colour first: not inverted", paletteBmp(twoLow, 1, gameEntries(firstIndices(2))), ColourChoice::Unsaid,
           true, Keep, Refusal::None, twoLow);
    addRow("1-bit PNG: true values", indexedPng(twoLow, 1, gameEntries(firstIndices(2))), ColourChoice::Unsaid, true, Keep,
           Refusal::None, twoLow);
    addRow("2-bit PNG: true values", indexedPng(fourLow, 2, gameEntries(firstIndices(4))), ColourChoice::Unsaid, true, Keep,
           Refusal::None, fourLow);
    addRow("4-bit PNG: true values", indexedPng(sixteenLow, 4, gameEntries(firstIndices(16))), ColourChoice::Unsaid, true, Keep,
           Refusal::None, sixteenLow);
    // BMP rows fill up to a multiple of 4 bytes, so 3, 2 and 1 bytes follow the last pixel at
    // these widths. Runs that code them go on to column 8, and the reader has to drop the surplus
    // without refusing the file.
    for (int width : {5, 6, 7}) {
        const IndexedImage narrow = wantedFrame(width, 3);
        const QByteArray name = "RLE8 coding its padding, width " + QByteArray::number(width) + ": read";
        addRow(name.constData(), rle8Bmp(narrow, game, true), ColourChoice::Unsaid, true, Keep, Refusal::None, narrow);
    }
}

// Pictures that give colours but no indices into a palette. They can enter a frame only by
// matching, so they are refused when the values are to be kept or when there is no game palette to
// match with.
void addKindsOfColours()
{
    const IndexedImage wanted = wantedFrame();
    const RgbImage colours = coloursOf(wanted, gamePalette());
    using enum ImportAction;
    addRow("24-bit BMP: refused unsaid", rgbBmp(colours), ColourChoice::Unsaid, true, Refuse, Refusal::ColoursDiffer, {});
    addRow("24-bit BMP: matched", rgbBmp(colours), ColourChoice::Match, true, NeedsMatching, Refusal::None, wanted);
    addRow("RGB PNG: no values to keep", rgbPng(colours), ColourChoice::KeepIndices, true, Refuse, Refusal::NoIndices, {});
    addRow("RGB PNG, no game known: refused", rgbPng(colours), ColourChoice::Match, false, Refuse, Refusal::NoGamePalette, {});
    // Levels of any depth have to be scaled to the same range before matching. Level 1 of a 1-bit
    // picture is white and belongs to entry 15; taken as it stands it would be nearly black.
    for (int depth : {1, 2, 4, 8, 16}) {
        const GreyCase grey = greyCase(depth);
        const QByteArray file = greyPng(grey.levels, depth);
        // Only a picture of colours alone has no values to keep: grey levels are not indices.
        const QByteArray refused = QByteArray::number(depth) + "-bit grey PNG: no values to keep";
        const QByteArray matched = QByteArray::number(depth) + "-bit grey PNG: matched";
        addRow(refused.constData(), file, ColourChoice::KeepIndices, true, Refuse, Refusal::NoIndices, {});
        addRow(matched.constData(), file, ColourChoice::Match, true, NeedsMatching, Refusal::None, grey.frame);
    }
}

// Each row makes a choice that gets past the question of colour, so that the size, 12 x 7 against
// 13 x 7, or the damage is what stops the picture.
void addRefusals()
{
    const QByteArray png = indexedPng(wantedFrame(kWidth - 1, kHeight), 8, gamePalette().colourTable());
    using enum ImportAction;
    addRow("another size: refused", png, ColourChoice::Match, true, Refuse, Refusal::SizeDiffers, {});
    // A PNG ends with the 12-byte IEND chunk, so cutting off 20 bytes also takes 8 from the chunk
    // before it.
    addRow("PNG cut short: refused", indexedPng(wantedFrame(), 8, gamePalette().colourTable()).chopped(20), ColourChoice::KeepIndices,
           true, Refuse, Refusal::Damaged, {});
}

// A default palette as its file stores it: colour k has red k (so no two
// entries agree but 10 and 200, which hold one colour, as the game's palette
// holds some colours twice), and entry 240 has its own red, not the 1 the
// program's tables give it.
QByteArray paletteFileBytes()
{
    QByteArray file(65 + 1024, '\0');
    for (int k = 0; k < 256; ++k) {
        const int source = k == 200 ? 10 : k;
        file[65 + 4 * k] = static_cast<char>(source);
        file[66 + 4 * k] = static_cast<char>((5 * source + 3) & 0xFF);
        file[67 + 4 * k] = static_cast<char>(255 - source);
    }
    return file;
}

Palette filePalette()
{
    return Palette::fromPaletteFile(paletteFileBytes(), PaletteKind::Default);
}

// The palette file's colours as a picture's colour table (blue, green, red, 0):
// what another tool that read the file gives a picture.
QByteArray fileColourTable()
{
    const QByteArray file = paletteFileBytes();
    QByteArray table(1024, '\0');
    for (int k = 0; k < 256; ++k) {
        table[4 * k] = file[67 + 4 * k];
        table[4 * k + 1] = file[66 + 4 * k];
        table[4 * k + 2] = file[65 + 4 * k];
    }
    return table;
}

QByteArray withEntry(QByteArray table, int k, int red, int green, int blue)
{
    table[4 * k] = static_cast<char>(blue);
    table[4 * k + 1] = static_cast<char>(green);
    table[4 * k + 2] = static_cast<char>(red);
    return table;
}

const QList<int> kUsedWith240{10, 17, 240, 30};

IndexedImage frameWith240()
{
    return imageOf(kWidth, kHeight, [](int x, int y) { return kUsedWith240[(x + 2 * y) % kUsedWith240.size()]; });
}

} // namespace

class TestImportPlan : public QObject {
    Q_OBJECT

private slots:
    void planPerPictureKind_data();
    void planPerPictureKind();
    void refusalsSayWhy();
    void colour240AgreesEitherWay_data();
    void colour240AgreesEitherWay();
    void matchTellsMovedPixelsApart();
    void roundTripsThroughImageMagick_data();
    void roundTripsThroughImageMagick();
};

// addRow streams its values in the order of these columns; a column added or moved here has to
// follow there.
void TestImportPlan::planPerPictureKind_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("gameKnown");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("refusal");
    QTest::addColumn<QByteArray>("pixels"); // what the frame gets; empty for a refusal
    addKindsOfIndices();
    addKindsOfColours();
    addRefusals();
}

// Every kind of picture goes through decoding and the one plan: the frame
// gets its own indices back wherever the picture's colours allow, and nothing
// is ever kept that shows other colours than the picture does unless asked.
void TestImportPlan::planPerPictureKind()
{
    QFETCH(QByteArray, file);
    QFETCH(QSize, frame);
    QFETCH(int, choice);
    QFETCH(bool, gameKnown);
    QFETCH(int, action);
    QFETCH(int, refusal);
    QFETCH(QByteArray, pixels);
    const std::optional<Palette> game = gameKnown ? std::optional<Palette>(gamePalette()) : std::nullopt;
    const ImportPlan plan = planPictureImport(file, frame, game, {ColourChoice(choice), Dithering::None});
    // Prints the plan's reason on failure, so an unexpected refusal explains itself in the test
    // log.
    QVERIFY2(int(plan.action) == action, qPrintable(plan.reason));
    QCOMPARE(int(plan.refusal), refusal);
    // A reason is given exactly when the picture is refused.
    QCOMPARE(plan.reason.isEmpty(), action != int(ImportAction::Refuse));
    // The checks that follow make sense only for a plan that yields pixels.
    if (plan.action == ImportAction::Refuse)
        return;
    QCOMPARE(plan.pixels().width, frame.width());
    QCOMPARE(plan.pixels().height, frame.height());
    QCOMPARE(plan.pixels().pixels, pixels);
    if (plan.action == ImportAction::NeedsMatching) {
        // Counts pixels and not colours: 13 x 7 = 91 for the default frame, though it shows just
        // 20 colours.
        QCOMPARE(plan.match.exact, qint64(pixels.size())); // every colour is one of the palette's
        QCOMPARE(plan.match.approximated, 0);
    }
}

void TestImportPlan::refusalsSayWhy()
{
    const Palette game = gamePalette();
    const QByteArray wrongSize = indexedPng(wantedFrame(12, 5), 8, game.colourTable());
    const ImportPlan size = planPictureImport(wrongSize, QSize(kWidth, kHeight), game, {ColourChoice::Match});
    QCOMPARE(size.reason, QStringLiteral("The picture is 12 x 5 but the frame is 13 x 7."));
    QCOMPARE(size.pictureSize, QSize(12, 5));

    // This picture and the 24-bit one below are both refused as ColoursDiffer, so only `fit` and
    // the wording tell a user whether the file has a palette of its own or none.
    const ImportPlan own = planPictureImport(indexedPng(renumbered(wantedFrame(), compactedIndex), 8, compactedTable()),
                                             QSize(kWidth, kHeight), game, {});
    QCOMPARE(own.fit, ColourFit::OwnPalette);
    QVERIFY2(own.reason.contains(QLatin1String("colour table")), qPrintable(own.reason));
    const ImportPlan colours = planPictureImport(rgbBmp(coloursOf(wantedFrame(), game)), QSize(kWidth, kHeight), game, {});
    QCOMPARE(colours.fit, ColourFit::ColoursOnly);
    QVERIFY2(colours.reason.contains(QLatin1String("no palette")), qPrintable(colours.reason));
}

void TestImportPlan::colour240AgreesEitherWay_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("refusal"); // what the reason says; empty when the indices are kept
    const IndexedImage frame = frameWith240();
    const QByteArray table = fileColourTable();
    QTest::newRow("the palette file's own colour at 240: kept") << indexedPng(frame, 8, table) << QString();
    QTest::newRow("the program's table, red 1 at 240: kept") << indexedPng(frame, 8, filePalette().colourTable()) << QString();
    QTest::newRow("BMP with the palette file's colour at 240: kept") << paletteBmp(frame, 8, table) << QString();
    QTest::newRow("another red at 240: refused, naming both of the palette's")
        << indexedPng(frame, 8, withEntry(table, 240, 239, 179, 15))
        << "(index 240 is 239,179,15 in the picture and 1,179,15 (or 240,179,15, as the palette file stores it) in the palette).";
    QTest::newRow("17 and 30 differ: the first is named")
        << indexedPng(frame, 8, withEntry(withEntry(table, 30, 0, 0, 0), 17, 12, 34, 56))
        << "(index 17 is 12,34,56 in the picture and 17,88,238 in the palette).";
    QTest::newRow("a BMP table too short for 30 and 240")
        << paletteBmp(frame, 8, table.first(4 * 18))
        << "(index 30 lies past the end of the picture's colour table and is 30,153,225 in the palette).";
}

// A picture whose colour table another tool took from the palette file has
// the file's colour at 240, which the game shows as the same entry.
void TestImportPlan::colour240AgreesEitherWay()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, refusal);
    const IndexedImage frame = frameWith240();
    const ImportPlan plan = planPictureImport(file, QSize(kWidth, kHeight), filePalette(), {});
    if (refusal.isEmpty()) {
        QVERIFY2(plan.action == ImportAction::Keep, qPrintable(plan.reason));
        QCOMPARE(plan.fit, ColourFit::Agree);
        QCOMPARE(plan.pixels().pixels, frame.pixels);
        return;
    }
    QCOMPARE(plan.action, ImportAction::Refuse);
    QCOMPARE(plan.refusal, Refusal::ColoursDiffer);
    QVERIFY2(plan.reason.endsWith(refusal), qPrintable(plan.reason));
}

// A match gives a colour its lowest index: pixels that had the right colour
// at an index of their own and got another one are counted apart, so
// "matched exactly" is said only of pixels that kept their index.
void TestImportPlan::matchTellsMovedPixelsApart()
{
    // 10 and 200 hold one colour; 240 carries the file's colour; 50 has a
    // colour the palette lacks, which makes the picture a match.
    const QList<int> used{10, 200, 200, 240, 50, 10, 240};
    const IndexedImage picture = imageOf(kWidth, kHeight, [&](int x, int y) { return used[(x + 3 * y) % used.size()]; });
    qint64 count[256] = {};
    for (char pixel : picture.pixels)
        ++count[static_cast<unsigned char>(pixel)];
    const QByteArray table = withEntry(fileColourTable(), 50, 50, 3, 3);
    const ImportPlan plan =
        planPictureImport(indexedPng(picture, 8, table), QSize(kWidth, kHeight), filePalette(), {ColourChoice::Match});
    QVERIFY2(plan.action == ImportAction::NeedsMatching, qPrintable(plan.reason));
    QCOMPARE(plan.match.exact, count[10] + count[240]);
    QCOMPARE(plan.match.moved, count[200]);
    QCOMPARE(plan.match.approximated, count[50]);
    for (qsizetype p = 0; p < picture.pixels.size(); ++p) {
        const int own = static_cast<unsigned char>(picture.pixels[p]);
        const int got = static_cast<unsigned char>(plan.pixels().pixels[p]);
        if (own != 50)
            QCOMPARE(got, own == 200 ? 10 : own);
    }
    QCOMPARE(matchCounts(plan.match), QStringLiteral("%1 pixels matched exactly, %2 moved to another index of the same colour, "
                                                     "%3 approximated")
                                          .arg(count[10] + count[240]).arg(count[200]).arg(count[50]));
    ColourMatch none = plan.match;
    none.moved = 0;
    none.transparent = 4;
    QCOMPARE(matchCounts(none), QStringLiteral("%1 pixels matched exactly, %2 approximated, 4 transparent")
                                    .arg(count[10] + count[240]).arg(count[50]));
}

void TestImportPlan::roundTripsThroughImageMagick_data()
{
    QTest::addColumn<int>("width");
    // How many entries of kUsed the frame draws on, counted from the start of the list.
    QTest::addColumn<int>("colours");
    QTest::addColumn<QStringList>("arguments"); // between the input and the output file
    // ImageMagick's form of an output name: the format, a colon, and the file that is read back
    // afterwards.
    QTest::addColumn<QString>("output");
    QTest::newRow("PNG8: palette cut to the colours used") << kWidth << 20 << QStringList() << "PNG8:out.png";
    QTest::newRow("palette BMP of width 6: RLE8 over the padding") << 6 << 20 << QStringList{"-type", "palette"} << "BMP3:out.bmp";
    QTest::newRow("16 colours: a 4-bit BMP") << kWidth << 16 << QStringList{"-colors", "16"} << "BMP3:out.bmp";
    QTest::newRow("two colours: a 1-bit BMP") << kWidth << 2 << QStringList{"-type", "palette"} << "BMP3:out.bmp";
}

// What ImageMagick makes of one of our exports comes back as the frame's own
// indices by matching, and is never kept as other values without a word.
void TestImportPlan::roundTripsThroughImageMagick()
{
    QFETCH(int, width);
    QFETCH(int, colours);
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    // A machine without the tool skips this test instead of failing it.
    if (convert.isEmpty())
        QSKIP("ImageMagick's convert is not installed");
    const Palette game = gamePalette();
    const IndexedImage wanted = imageOf(width, kHeight, [&](int x, int y) { return kUsed[(x + 3 * y) % colours]; });
    QTemporaryDir dir;
    QFile in(dir.filePath(QStringLiteral("in.bmp")));
    QVERIFY(in.open(QIODevice::WriteOnly) && in.write(encodeBmp(wanted, game.colourTable())) > 0);
    // Has to be closed before the other program starts, so that the bytes have left QFile's
    // buffer.
    in.close();
    QProcess process;
    // The names passed to convert are relative and are looked up in this folder.
    process.setWorkingDirectory(dir.path());
    process.start(convert, QStringList{QStringLiteral("in.bmp")} + arguments + QStringList{output});
    // Gives up after a minute, and also fails when the program could not be started.
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    QFile out(dir.filePath(output.section(QLatin1Char(':'), 1)));
    QVERIFY(out.open(QIODevice::ReadOnly));
    const QByteArray file = out.readAll();

    const ImportPlan matched = planPictureImport(file, QSize(width, kHeight), game, {ColourChoice::Match});
    // Either Keep or NeedsMatching will do, since it is up to the tool whether the palette is
    // renumbered. The pixels must be the frame's own in both cases.
    QVERIFY2(matched.action != ImportAction::Refuse, qPrintable(matched.reason));
    QCOMPARE(matched.pixels().pixels, wanted.pixels);
    const ImportPlan unsaid = planPictureImport(file, QSize(width, kHeight), game, {});
    // With default options two outcomes are accepted: the values are kept because they are the
    // frame's own, or the picture is refused because its colours differ. Kept values that are not
    // the frame's fail the test.
    if (unsaid.action == ImportAction::Keep)
        QCOMPARE(unsaid.pixels().pixels, wanted.pixels);
    else
        QCOMPARE(unsaid.refusal, Refusal::ColoursDiffer);
}

QTEST_GUILESS_MAIN(TestImportPlan)
#include "tst_importplan.moc"
