/*
 * Runs the command line program's frame-editing commands on a small PIX file and judges them by
 * the bytes left on disk. Each test builds its own Workspace, so no row sees what another wrote.
 * The data slots write arguments with placeholders such as @pix and @pic, which the workspace
 * turns into real paths before runCli starts the program. For a change that should succeed, the
 * same change is made to the in-memory kFrames and compared with the file. For a refusal or an
 * empty change, the file must still equal encodePix(kFrames) and the folder must list the same
 * files.
 */
#include "AuthorWorkspace.h"
#include "CliProcess.h"
#include "core/pix/PixEdit.h"
#include "core/pix/PixLayout.h"

#include <QTest>

using namespace quill;
using namespace quill::test;

// QTest::addColumn and QFETCH carry values by their metatype, and a QList is only known to them
// when its element type is. The macro has to stand outside any namespace, hence the qualified
// name.
Q_DECLARE_METATYPE(quill::PixFrame)

namespace {

// The list comes in by value, so the change works on a copy and the shared kFrames stays as it was
// for the next row. The auto& lambdas below take their parameter type from the std::function
// signature.
QList<PixFrame> with(QList<PixFrame> frames, const std::function<void(QList<PixFrame>&)>& change)
{
    change(frames);
    return frames;
}

// The text that list prints: number, name and size with tabs between, so frame 1 of kFrames gives
// 1, B.PIX and 5x3 on one line.
QByteArray listing(const QList<PixFrame>& frames)
{
    QByteArray text;
    for (int k = 0; k < frames.size(); ++k)
        text += QByteArray::number(k) + '\t' + frames[k].name + '\t' + QByteArray::number(frames[k].image.width) + 'x' +
                QByteArray::number(frames[k].image.height) + '\n';
    return text;
}

} // namespace

// The authoring commands: add, remove, rename, import --resize, and pack
// where it refuses or changes nothing like them (its writing: tst_clipack).
class TestCliAuthor : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs a slot ending in _data first, to fill the table, and then its namesake once for
    // each row.
    void roundTrips_data();
    void roundTrips();
    void resizeKeepsTheFieldsItDoesNotInterpret();
    void resizeScalesTheOrigin_data();
    void resizeScalesTheOrigin();
    void nothingToChangeWritesNothing_data();
    void nothingToChangeWritesNothing();
    void refusalsChangeNothing_data();
    void refusalsChangeNothing();
    void picturesAreJudgedAsImportJudgesThem();
};

void TestCliAuthor::roundTrips_data()
{
    // Arguments are kept as placeholders because the workspace and its temporary paths do not
    // exist until the row runs.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QList<PixFrame>>("expected");
    const PixFrame added{"NEW.PIX", kBricks};
    QTest::newRow("import --resize: a later frame grows")
        << QStringList{"import", "@pix", "B.PIX", "@pic", "--resize"} << with(kFrames, [](auto& f) { f[1].image = kBricks; });
    // A frame is chosen by name or by # and its number, counted from 0. A change of the first
    // frame's pixel count shifts all that lies after its pixels.
    QTest::newRow("import --resize: the first frame, by number, changes shape")
        << QStringList{"import", "@pix", "#0", "@pic2", "--resize"} << with(kFrames, [](auto& f) { f[0].image = kWall; });
    QTest::newRow("add at the front") << QStringList{"add", "@pix", "NEW.PIX", "@pic", "--at", "0"}
                                      << with(kFrames, [&](auto& f) { f.prepend(added); });
    // An option takes its value as the next word or after an equals sign. Here the new frame
    // becomes number 2, between B.PIX and C.PIX.
    QTest::newRow("add in the middle") << QStringList{"add", "@pix", "NEW.PIX", "@pic", "--at=2"}
                                       << with(kFrames, [&](auto& f) { f.insert(2, added); });
    QTest::newRow("add at the end") << QStringList{"add", "@pix", "NEW.PIX", "@pic"}
                                    << with(kFrames, [&](auto& f) { f.append(added); });
    QTest::newRow("remove the middle frame by name") << QStringList{"remove", "@pix", "B.PIX"}
                                                     << with(kFrames, [](auto& f) { f.removeAt(1); });
    QTest::newRow("remove the first frame by number") << QStringList{"remove", "@pix", "#0"}
                                                      << with(kFrames, [](auto& f) { f.removeAt(0); });
    // Eight letters, a dot and three more make 12 characters, the longest name accepted; the
    // refusals below try 13.
    QTest::newRow("rename to a longer name") << QStringList{"rename", "@pix", "B.PIX", "BRICKWAL.PIX"}
                                             << with(kFrames, [](auto& f) { f[1].name = "BRICKWAL.PIX"; });
    QTest::newRow("rename the first frame to a shorter name") << QStringList{"rename", "@pix", "#0", "Z"}
                                                              << with(kFrames, [](auto& f) { f[0].name = "Z"; });
    // --to is the place the frame has afterwards, as in QList::move, not a gap in the old order:
    // A, B, C becomes B, C, A.
    QTest::newRow("move the first frame to the end") << QStringList{"move", "@pix", "A.PIX", "--to", "2"}
                                                     << with(kFrames, [](auto& f) { f.move(0, 2); });
    QTest::newRow("move the last frame to the front") << QStringList{"move", "@pix", "#2", "--to=0"}
                                                      << with(kFrames, [](auto& f) { f.move(2, 0); });
    QTest::newRow("move the middle frame one on") << QStringList{"move", "@pix", "B.PIX", "--to", "#2"}
                                                  << with(kFrames, [](auto& f) { f.move(1, 2); });
    QTest::newRow("a frame named in other letter case") << QStringList{"remove", "@pix", "b.pix"}
                                                        << with(kFrames, [](auto& f) { f.removeAt(1); });
    // A clash in other letter case is refused only against another frame; a frame may change the
    // case of its own name.
    QTest::newRow("rename to the same name in other letter case") << QStringList{"rename", "@pix", "C.PIX", "c.pix"}
                                                                  << with(kFrames, [](auto& f) { f[2].name = "c.pix"; });
    QTest::newRow("pack names frames after their files")
        << QStringList{"pack", "@out", "@pic", "@pic2"} << QList<PixFrame>{{"BRICKS.PIX", kBricks}, {"WALL.PIX", kWall}};
}

// What a command wrote is what the index, list and export give back.
void TestCliAuthor::roundTrips()
{
    QFETCH(QStringList, args);
    QFETCH(QList<PixFrame>, expected);
    const Workspace work;
    // pack writes a new file at @out, while the other commands change @pix in place. This decides
    // which file is read back and whether a backup is due.
    const bool packs = args.first() == QLatin1String("pack");
    const QString written = packs ? work.out : work.pix;

    const Run run = runCli(work.resolve(args));
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(run.err, QByteArray());

    const QByteArray bytes = readFileOrFail(written);
    const FrameIndex index = indexFrames(bytes);
    QVERIFY2(index.ok(), qPrintable(index.error));
    // Checked before the loop, which indexes both lists by the expected count.
    QCOMPARE(index.frames.size(), expected.size());
    for (int k = 0; k < expected.size(); ++k) {
        QCOMPARE(index.frames[k].name, expected[k].name);
        // Only the pixels are compared here; width and height are covered by the listing below,
        // which prints them.
        QCOMPARE(readFramePixels(bytes, index.frames[k]).pixels, expected[k].image.pixels);
    }
    QCOMPARE(runCli({QStringLiteral("list"), written}).out, listing(expected));
    for (int k = 0; k < expected.size(); ++k) {
        // The dash sends the picture to standard output. No game folder is given, so the expected
        // BMP carries the grey table.
        const Run exported = runCli({QStringLiteral("export"), written, QStringLiteral("#%1").arg(k), QStringLiteral("-")});
        QCOMPARE(exported.out, encodeBmp(expected[k].image, greyTable()));
    }
    // A change keeps the file as it was; a new file has nothing to keep.
    const QStringList files = work.files();
    QCOMPARE(files.contains(QStringLiteral("FILE.BAK")), !packs);
    if (!packs)
        QCOMPARE(readFileOrFail(work.dir.filePath(QStringLiteral("FILE.BAK"))), encodePix(kFrames));
    QVERIFY(!files.contains(QStringLiteral("FILE.OLD")));
}

// The game's own files carry values in fields this program never reads (the
// pixel type, the pixel block's second number); a resize must leave them as
// the file had them. The two values after the height are the origin, which
// scales with the frame.
void TestCliAuthor::resizeKeepsTheFieldsItDoesNotInterpret()
{
    const Workspace work;
    QByteArray original = encodePix(kFrames);
    // Taken once and used throughout: the edits below overwrite bytes without changing the length,
    // so the offsets hold.
    const FrameLocation b = indexFrames(original).frames[1];
    original[b.offset - 1] = '\x07';
    original.replace(b.offset + 6, 4, "\x12\x34\x56\x78");
    // The length is given because the bytes begin with zeros, at which a plain C string would end.
    original.replace(b.pixelOffset - 4, 4, QByteArray("\0\0\0\x09", 4));
    writeFileOrFail(work.pix, original);

    QCOMPARE(runCli(work.resolve({"import", "@pix", "#1", "@pic", "--resize"})).exitCode, 0);

    QByteArray expected = original;
    // The pixels grow from 15 bytes to 54 and push the rest of the file back. The fields set below
    // all lie before pixelOffset, so their positions still hold.
    expected.replace(b.pixelOffset, b.pixelCount(), kBricks.pixels);
    // Writes the value with its highest byte first: 9 in two bytes becomes 0 and 9.
    auto put = [&](qint64 at, quint32 value, int size) {
        for (int i = 0; i < size; ++i)
            expected[at + i] = static_cast<char>(value >> (8 * (size - 1 - i)));
    };
    const auto count = quint32(kBricks.pixels.size());
    put(b.offset, 9, 2);     // row length
    put(b.offset + 2, 9, 2); // the second size value
    put(b.offset + 4, 6, 2); // height
    // Both divisions come out even, 4660 * 9 / 5 = 8388 and 22136 * 6 / 3 = 44272, so rounding
    // plays no part here. The second is above 32767, so the field must hold a full unsigned 16
    // bits.
    put(b.offset + 6, 0x1234 * 9 / 5, 2); // the origin, from 5 x 3 to 9 x 6
    put(b.offset + 8, 0x5678 * 6 / 3, 2);
    // The length counts the two four-byte numbers ahead of the pixels as well: 54 + 8 = 62.
    put(b.pixelOffset - 12, count + 8, 4); // the pixel block's length
    put(b.pixelOffset - 8, count, 4);      // its pixel count
    QCOMPARE(readFileOrFail(work.pix), expected);
}

// The centred row is not plain proportion. Halves rounded down put the centre of 5 x 3 at 2, 1 and
// that of 9 x 6 at 4, 3, whereas scaling y alone would give 1 * 6 / 3 = 2.
void TestCliAuthor::resizeScalesTheOrigin_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("newX");
    QTest::addColumn<int>("newY");
    // B.PIX is 5 x 3; bricks.bmp 9 x 6.
    QTest::newRow("centred, as add and pack put it, stays centred") << 2 << 1 << 4 << 3;
    QTest::newRow("the top left corner stays there") << 0 << 0 << 0 << 0;
    // 1 * 9 / 5 is 1.8 and goes up to 2; cutting it off would give 1. 2 * 6 / 3 is exactly 4.
    QTest::newRow("off centre: in proportion, rounded to the nearest") << 1 << 2 << 2 << 4;
    QTest::newRow("the far edge moves to the far edge") << 5 << 3 << 9 << 6;
}

void TestCliAuthor::resizeScalesTheOrigin()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, newX);
    QFETCH(int, newY);
    const Workspace work;
    QByteArray original = encodePix(kFrames);
    const FrameLocation b = indexFrames(original).frames[1];
    // The origin is two 16-bit numbers, high byte first. The rows use small values, so the high
    // bytes are zero.
    original[b.offset + 6] = '\0';
    original[b.offset + 7] = static_cast<char>(x);
    original[b.offset + 8] = '\0';
    original[b.offset + 9] = static_cast<char>(y);
    writeFileOrFail(work.pix, original);

    const Run run = runCli(work.resolve({"import", "@pix", "B.PIX", "@pic", "--resize"}));
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QByteArray bytes = readFileOrFail(work.pix);
    const char origin[] = {'\0', static_cast<char>(newX), '\0', static_cast<char>(newY)};
    // The old offset still finds the origin, since a resize moves only what follows the frame's
    // pixels.
    QCOMPARE(bytes.mid(b.offset + 6, 4), QByteArray(origin, 4));
}

// Asked for what the file already is, a command writes nothing: no rewrite,
// no backup, the bytes as they were.
void TestCliAuthor::nothingToChangeWritesNothing_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("rename to the frame's own name") << QStringList{"rename", "@pix", "B.PIX", "B.PIX"};
    QTest::newRow("rename, the frame named in other letter case, to its own name")
        << QStringList{"rename", "@pix", "b.pix", "B.PIX"};
    QTest::newRow("move to the frame's own place") << QStringList{"move", "@pix", "B.PIX", "--to", "1"};
}

void TestCliAuthor::nothingToChangeWritesNothing()
{
    QFETCH(QStringList, args);
    const Workspace work;
    const QStringList before = test::filesIn(work.dir.path()); // hidden ones too: not even a lock file
    const Run run = runCli(work.resolve(args));
    QVERIFY2(run.exitCode == 0, run.err.constData());
    // Success with nothing to do is silent on both streams.
    QCOMPARE(run.out + run.err, QByteArray());
    QCOMPARE(readFileOrFail(work.pix), encodePix(kFrames));
    QCOMPARE(test::filesIn(work.dir.path()), before);
}

void TestCliAuthor::refusalsChangeNothing_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("told"); // a word the one line must hold
    // The word looked for ties the refusal to its cause, so a row cannot pass because the command
    // failed for some other reason.
    QTest::newRow("import of another size without --resize") << QStringList{"import", "@pix", "B.PIX", "@pic"} << QByteArray("--resize");
    QTest::newRow("rename to another frame's name") << QStringList{"rename", "@pix", "A.PIX", "B.PIX"} << QByteArray("already");
    QTest::newRow("rename past the game's name length") << QStringList{"rename", "@pix", "A.PIX", "ABCDEFGHI.PIX"} << QByteArray("12");
    QTest::newRow("rename to a name the index would cut at '!'") << QStringList{"rename", "@pix", "A.PIX", "A!B"} << QByteArray("'!'");
    QTest::newRow("rename to a name with a space") << QStringList{"rename", "@pix", "A.PIX", "A B"} << QByteArray("spaces");
    QTest::newRow("remove a frame the file lacks") << QStringList{"remove", "@pix", "NOPE.PIX"} << QByteArray("NOPE.PIX");
    QTest::newRow("add under a name the file has") << QStringList{"add", "@pix", "C.PIX", "@pic"} << QByteArray("already");
    // With three frames, add takes places 0 to 3, where 3 appends; 4 would leave a gap.
    QTest::newRow("add past the end") << QStringList{"add", "@pix", "NEW.PIX", "@pic", "--at", "4"} << QByteArray("#4");
    QTest::newRow("add a picture that is none") << QStringList{"add", "@pix", "NEW.PIX", "@pix"} << QByteArray("FILE.PIX");
    QTest::newRow("add under a name the file has in other letter case") << QStringList{"add", "@pix", "c.pix", "@pic"}
                                                                        << QByteArray("letter case");
    QTest::newRow("rename to another frame's name in other letter case") << QStringList{"rename", "@pix", "A.PIX", "b.Pix"}
                                                                         << QByteArray("letter case");
    // move adds no frame, so its last place is 2 and 3 is already too far.
    QTest::newRow("move past the last frame") << QStringList{"move", "@pix", "A.PIX", "--to", "3"} << QByteArray("#3");
    QTest::newRow("move a frame the file lacks") << QStringList{"move", "@pix", "D.PIX", "--to", "0"} << QByteArray("D.PIX");
    QTest::newRow("pack onto an existing file") << QStringList{"pack", "@pix", "@pic"} << QByteArray("--force");
    QTest::newRow("pack two pictures of one name") << QStringList{"pack", "@out", "@pic", "@pic"} << QByteArray("BRICKS.PIX");
    QTest::newRow("pack a picture that is none after one that is") << QStringList{"pack", "@out", "@pic", "@pix"}
                                                                 << QByteArray("FILE.PIX");
    // Here @pix is both the target and the bad picture. --force allows the overwrite, yet the
    // target must survive, so the pictures have to be judged before it is replaced.
    QTest::newRow("pack --force, a picture that is none after one that is")
        << QStringList{"pack", "@pix", "@pic2", "@pix", "--force"} << QByteArray("FILE.PIX");
    QTest::newRow("pack --force, two pictures of one name") << QStringList{"pack", "@pix", "@pic", "@pic", "--force"}
                                                           << QByteArray("BRICKS.PIX");
}

void TestCliAuthor::refusalsChangeNothing()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, told);
    const Workspace work;
    const QStringList before = work.files();
    const Run run = runCli(work.resolve(args));
    QCOMPARE(run.exitCode, 1);
    // One newline means one line of message.
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY2(run.err.contains(told), run.err.constData());
    QCOMPARE(readFileOrFail(work.pix), encodePix(kFrames));
    QCOMPARE(work.files(), before);
    // Nor is a half-written file left beside it.
    QCOMPARE(QDir(work.dir.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden), QStringList());
}

// A picture in the game's colours but numbered otherwise (its palette
// reversed) shows other colours by its indices: add refuses it as import
// would, and with --match gives each pixel the game's index of its colour.
void TestCliAuthor::picturesAreJudgedAsImportJudgesThem()
{
    const Workspace work;
    const QString game = work.dir.filePath(QStringLiteral("game"));
    QCOMPARE(runCli({QStringLiteral("make-sample"), game}).exitCode, 0);
    const Palette palette = Palette::fromPaletteFile(readFileOrFail(game + QStringLiteral("/data/reg/palettes/drrender.pal")),
                                                     PaletteKind::Default);
    const IndexedImage wanted = patternImage(6, 5, 3);
    IndexedImage reversed = wanted;
    // 256 entries of four bytes.
    QByteArray reversedTable(1024, '\0');
    for (char& pixel : reversed.pixels)
        pixel = static_cast<char>(255 - static_cast<unsigned char>(pixel));
    // Entry k gets the colour of 255 - k, which undoes the change to the pixels: index 10 is
    // stored as 245, and entry 245 holds the colour of 10. The picture looks the same and only its
    // numbering differs.
    for (int k = 0; k < 256; ++k)
        reversedTable.replace(4 * k, 4, palette.colourTable().mid(4 * (255 - k), 4));
    const QString picture = work.dir.filePath(QStringLiteral("reversed.png"));
    writeFileOrFail(picture, encodeIndexedPng(reversed, reversedTable).value());

    const QStringList add{QStringLiteral("add"), work.pix, QStringLiteral("NEW.PIX"), picture, QStringLiteral("--game"), game};
    const Run refused = runCli(add);
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains("--match"), refused.err.constData());
    QCOMPARE(readFileOrFail(work.pix), encodePix(kFrames));

    QCOMPARE(runCli(add + QStringList{QStringLiteral("--match")}).exitCode, 0);
    const QByteArray bytes = readFileOrFail(work.pix);
    // Added without --at, the frame follows the three others as number 3. value() gives an empty
    // location if it is absent, where indexing would run past the end.
    const IndexedImage got = readFramePixels(bytes, indexFrames(bytes).frames.value(3));
    QCOMPARE(got.width, wanted.width);
    for (qsizetype p = 0; p < wanted.pixels.size(); ++p) {
        int lowest = 0;
        // A palette may hold one colour twice, and a match by colour gives the lowest index: were
        // 5 and 9 alike, a wanted 9 would come back as 5. The search ends at the wanted index at
        // the latest, since that equals itself.
        while (palette.colour(lowest) != palette.colour(static_cast<unsigned char>(wanted.pixels[p])))
            ++lowest;
        QCOMPARE(static_cast<unsigned char>(got.pixels[p]), lowest);
    }
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it.
QTEST_MAIN(TestCliAuthor)
#include "tst_cliauthor.moc"
