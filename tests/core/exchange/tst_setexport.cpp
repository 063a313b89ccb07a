/*
 * Exports whole sets of frames to temporary folders and checks the names chosen, the bytes written
 * and what is left on disk after a skip, a cancel or a failure. Most tests build frames with
 * patternFrame, pack them with encodePix, run exportAllFrames and compare the files with encodeBmp
 * of the same image and colour table. The naming rules are tested on their own first, through
 * defaultExportName and SetExportNamer. One test goes the whole way round and reads an export back
 * through planSetImportWith. The cancel and failure tests replace the job function of
 * bmpFileFormat, so that a chosen frame waits or fails at a known point.
 */
#include "core/exchange/ExportNames.h"
#include "core/exchange/PictureCodecs.h"
#include "core/exchange/SetExport.h"
#include "core/exchange/SetImportPlan.h"
#include "core/exchange/TreeExport.h"
#include "core/pix/BmpWriter.h"
#include "core/pix/Palette.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <functional>

using namespace quill;
using quill::test::patternFrame;

// Qt Test runs each private slot as a test, and a slot whose name ends in _data fills the table of
// rows for the slot it is named after. The tests share no fields, and those that write files make
// a temporary folder of their own, so they do not depend on their order.
class TestSetExport : public QObject {
    Q_OBJECT

private slots:
    void defaultName_data();
    void defaultName();
    void setNames_data();
    void setNames();
    void writesEveryFrame_data();
    void writesEveryFrame();
    void longFrameNamesAreAllWritten();
    void frameNamesStayInsideTheFolder();
    void framesWithoutPixelsAreSkippedAndNamed();
    void setWithFramesWithoutPixelsImportsBack_data();
    void setWithFramesWithoutPixelsImportsBack();
    void damagedFileKeepsWhatWasWritten();
    void unwritableFolderFails();
    void cancelLeavesWholeFilesOfTheFirstFrames();
    void failureMidSetLeavesNoPartOfAFile_data();
    void failureMidSetLeavesNoPartOfAFile();
    void folderInTheWayIsReported();
};

// Names for a single frame, judged without regard to other frames. The new extension follows the
// case of the old one: .PIX gives .BMP, .pix gives .bmp and the mixed .Pix gives .bmp.
void TestSetExport::defaultName_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("expected");
    QTest::newRow("upper case extension") << QByteArray("ROAD.PIX") << "ROAD.BMP";
    QTest::newRow("lower case extension") << QByteArray("road.pix") << "road.bmp";
    QTest::newRow("mixed case extension") << QByteArray("Road.Pix") << "Road.bmp";
    QTest::newRow("too short for an extension") << QByteArray("AB") << "AB.BMP";
    // The last four characters are STEX, with no dot among them, so nothing is taken off and .BMP
    // is added to the whole name.
    QTest::newRow("no dot in the last four") << QByteArray("GRASSTEX") << "GRASSTEX.BMP";
    QTest::newRow("directory part dropped") << QByteArray("../../etc/CAR.PIX") << "CAR.BMP";
    // A backslash divides folders on each system the test runs on, not just on Windows, because
    // frame names come from the file and not from the local disk.
    QTest::newRow("backslash directory part dropped") << QByteArray("C:\\WINDOWS\\EVIL.PIX") << "EVIL.BMP";
    QTest::newRow("forbidden characters dropped") << QByteArray("A:B*C?.PIX") << "ABC.BMP";
    // Nothing is left of the name after cleaning, and a single name has no frame number to fall
    // back on, so plain FRAME is used.
    QTest::newRow("only dots") << QByteArray("..") << "FRAME.BMP";
    // The limit is 241 bytes, which leaves 14 for a temporary name within 255. Of the 250 letters
    // 237 stay, since 237 + 4 for the extension = 241.
    QTest::newRow("too long for the disk: cut before the extension") << QByteArray(250, 'R') + ".PIX" << QString(237, 'R') + ".BMP";
}

void TestSetExport::defaultName()
{
    QFETCH(QByteArray, frame);
    QFETCH(QString, expected);
    QCOMPARE(defaultExportName(frame), expected);
}

// Names for a set, where each one also depends on those given before it. Unlike a single name, the
// extension is .BMP whatever the case of the old one.
void TestSetExport::setNames_data()
{
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("extension always upper case") << QList<QByteArray>{"ASPHALT.PIX", "asphalt2.pix"}
                                                 << QStringList{"ASPHALT.BMP", "asphalt2.BMP"};
    QTest::newRow("same name numbered") << QList<QByteArray>{"ROAD.PIX", "ROAD.PIX", "ROAD.PIX"}
                                        << QStringList{"ROAD.BMP", "ROAD (2).BMP", "ROAD (3).BMP"};
    // On a disk that ignores case, road.BMP and ROAD.BMP are the same file, and the second frame
    // would replace the first. The number is added although the names differ in their letters.
    QTest::newRow("names equal but for case numbered") << QList<QByteArray>{"road.pix", "ROAD.PIX"}
                                                       << QStringList{"road.BMP", "ROAD (2).BMP"};
    // The directory part of the second name goes and so does its extension, which leaves nothing.
    // The number is the frame's index counted from 0, hence FRAME1 for the second frame.
    QTest::newRow("empty after cleaning uses the frame number") << QList<QByteArray>{"A.PIX", "/.PIX"}
                                                                << QStringList{"A.BMP", "FRAME1.BMP"};
    // With its temporary name (14 bytes more) a name must fit in 255 bytes.
    const QByteArray longName = QByteArray(240, 'L') + ".PIX";
    // The number takes its room from the letters: 237 + 4 = 241 bytes for the first name, and 233
    // + 4 for the number + 4 for the extension = 241 for the second. Cutting after numbering would
    // lose the number and make the two names equal again.
    QTest::newRow("long names cut before number and extension") << QList<QByteArray>{longName, longName}
                                                                << QStringList{QString(237, 'L') + ".BMP", QString(233, 'L') + " (2).BMP"};
#ifdef Q_OS_WIN
    // Windows counts a name in UTF-16 units: each of these letters is one.
    const QString accented = QString(200, QChar(0xe9)) + ".BMP";
#else
    // Each of these letters takes two bytes in UTF-8, so 118 of them and the extension make 240
    // bytes. One more letter would make 242, over the 241 allowed, and half a letter cannot be
    // kept.
    const QString accented = QString(118, QChar(0xe9)) + ".BMP";
#endif
    QTest::newRow("a letter of two bytes on disk counts twice") << QList<QByteArray>{QByteArray(200, '\xe9') + ".PIX"}
                                                                << QStringList{accented};
    // Without its extension the name has 239 bytes, and the cut to 237 would end it in the dot.
    // The dot is dropped as well, which leaves the 236 letters.
    QTest::newRow("a cut never leaves a trailing dot or space") << QList<QByteArray>{QByteArray(236, 'D') + ". X.PIX"}
                                                                << QStringList{QString(236, 'D') + ".BMP"};
}

void TestSetExport::setNames()
{
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QStringList, expected);
    // One namer serves the whole list, because it has to remember the names it gave out to number
    // the next equal one. A new one for each frame would give ROAD.BMP three times.
    SetExportNamer namer;
    QStringList names;
    for (int k = 0; k < frames.size(); ++k)
        names.append(namer.nameFor(frames[k], k));
    QCOMPARE(names, expected);
}

void TestSetExport::writesEveryFrame_data()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("one thread") << 1;
    QTest::newRow("four threads") << 4;
}

// Whatever the thread count, the same names (decided in frame order, so the
// second ROAD is always "ROAD (2)") and the same bytes.
void TestSetExport::writesEveryFrame()
{
    QFETCH(int, threads);
    // A width of 13 is not a multiple of 4, so the BMP rows need three fill bytes each. The two
    // frames named ROAD.PIX stand apart in the list, to show that numbering looks beyond the
    // neighbouring frame.
    QList<PixFrame> frames = {patternFrame("ROAD.PIX", 64, 32), patternFrame("odd.pix", 13, 9, 1), patternFrame("ROAD.PIX", 4, 4, 2)};
    // Forty small frames of one name, with widths from 1 to 11 and heights from 1 to 7, give
    // several threads enough jobs to finish out of order. With the two ROAD frames above, the
    // numbers run up to 42.
    for (int k = 0; k < 40; ++k)
        frames.append(patternFrame("ROAD.PIX", 1 + k % 11, 1 + k % 7, k + 3));
    frames.append(patternFrame("LARGE.PIX", 1027, 1029, 9)); // above the size that is streamed row by row
    const QByteArray table = Palette::fromPaletteFile({}, PaletteKind::Menu).withGamma(5).colourTable();
    QTemporaryDir out;
    // A longer file of the same name must leave no bytes behind.
    test::writeFileOrFail(out.filePath(QStringLiteral("ROAD.BMP")), QByteArray(100000, 'x'));

    const Result<SetExportReport> report = exportAllFrames(encodePix(frames), table, out.path(), {}, bmpFileFormat(), threads);
    QVERIFY2(report.ok(), qPrintable(report.error()));
    QVERIFY(!report->cancelled);
    QCOMPARE(report->written.size(), frames.size());
    QCOMPARE(report->written.mid(0, 4), (QStringList{"ROAD.BMP", "odd.BMP", "ROAD (2).BMP", "ROAD (3).BMP"}));
    QCOMPARE(report->written.last(), QStringLiteral("LARGE.BMP"));
    // No frame here is without pixels, so written has one entry for each frame in the same order,
    // and the index k fits both lists.
    for (int k = 0; k < frames.size(); ++k)
        QCOMPARE(test::readFileOrFail(out.filePath(report->written[k])), encodeBmp(frames[k].image, table));
    // Hidden files are counted too, so a temporary file left behind, whose name starts with a dot,
    // would make the number too high.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), frames.size());
}

// Frame names near the longest a file system takes: every frame is written,
// none stops the export.
void TestSetExport::longFrameNamesAreAllWritten()
{
    const QByteArray longName = QByteArray(240, 'N') + ".PIX"; // 244 bytes
    // Two long names that are equal need both the cut and the number. The short frame after them
    // shows that the export goes on past them.
    const QList<PixFrame> frames = {patternFrame("A.PIX", 2, 2), patternFrame(longName, 3, 2, 1), patternFrame(longName, 2, 3, 2),
                                    patternFrame("B.PIX", 2, 2, 3)};
    const QByteArray table = Palette::fromPaletteFile({}, PaletteKind::Default).colourTable();
    QTemporaryDir out;
    const Result<SetExportReport> report = exportAllFrames(encodePix(frames), table, out.path());
    QVERIFY2(report.ok(), qPrintable(report.error()));
    QCOMPARE(report->written.size(), frames.size());
    // The exact names belong to the naming tests. Here it matters that each reported name opens a
    // file on the real disk, and that the file holds the right frame.
    for (int k = 0; k < frames.size(); ++k) {
        QVERIFY(report->written[k].endsWith(QLatin1String(".BMP")));
        QCOMPARE(test::readFileOrFail(out.filePath(report->written[k])), encodeBmp(frames[k].image, table));
    }
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), frames.size());
}

void TestSetExport::frameNamesStayInsideTheFolder()
{
    // The export goes into a folder one level down, so that a name starting with ../ would land in
    // root, where the test can see it.
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("out")));
    const QByteArray pix = encodePix({patternFrame("../ESCAPE.PIX", 2, 2), patternFrame("/tmp/ABS.PIX", 2, 2)});
    const Result<SetExportReport> report = exportAllFrames(pix, Palette::fromPaletteFile({}, PaletteKind::Default).colourTable(), root.filePath(QStringLiteral("out")));
    QVERIFY(report.ok());
    // The filter lists files and leaves out the folder named out, so the list is empty unless a
    // frame was written one level too high.
    QCOMPARE(QDir(root.path()).entryList(QDir::Files), QStringList());
    // QDir sorts by name, so ABS comes first although it is the second frame.
    QCOMPARE(QDir(root.filePath(QStringLiteral("out"))).entryList(QDir::Files), (QStringList{"ABS.BMP", "ESCAPE.BMP"}));
}

// No reader takes a BMP of width or height 0, so such a frame is left out and
// named in the report, and the frames after it are still written.
void TestSetExport::framesWithoutPixelsAreSkippedAndNamed()
{
    const QList<PixFrame> frames{patternFrame("A.PIX", 3, 2), patternFrame("FLAT.PIX", 0, 5), patternFrame("THIN.PIX", 4, 0),
                                 patternFrame("B.PIX", 2, 2, 1)};
    const QByteArray pix = encodePix(frames);
    // The index still counts all four frames. Leaving out the two without pixels is thus a
    // decision of the export and not a frame lost while reading.
    QCOMPARE(indexFrames(pix).frames.size(), 4);
    QTemporaryDir out;
    const QByteArray table = Palette::fromPaletteFile({}, PaletteKind::Default).colourTable();
    const Result<SetExportReport> report = exportAllFrames(pix, table, out.path());
    QVERIFY2(report.ok(), qPrintable(report.error()));
    // The skipped list holds the frames' own names with .PIX, since no file name was written for
    // them.
    QCOMPARE(report->skipped, (QStringList{"FLAT.PIX", "THIN.PIX"}));
    QCOMPARE(report->written, (QStringList{"A.BMP", "B.BMP"}));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), (QStringList{"A.BMP", "B.BMP"}));
    // B is frame 3 of the set but the second file written. Its bytes show that the skipped frames
    // did not shift the pictures against their names.
    QCOMPARE(test::readFileOrFail(out.filePath(QStringLiteral("B.BMP"))), encodeBmp(frames[3].image, table));
}

void TestSetExport::setWithFramesWithoutPixelsImportsBack_data()
{
    QTest::addColumn<bool>("tree"); // exportPixFile, as export-all writes a file, with its manifest
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::addColumn<QList<QSize>>("sizes");
    // The same two sets go through both ways of matching files to frames: by a manifest after a
    // tree export, and by the default names after a plain export.
    for (const bool tree : {false, true}) {
        const char* how = tree ? "with a manifest" : "by the default names";
        QTest::addRow("%s: empty frames among others", how)
            << tree << QList<QByteArray>{"A.PIX", "FLAT.PIX", "C.PIX", "THIN.PIX"}
            << QList<QSize>{{4, 2}, {0, 5}, {3, 3}, {6, 0}};
        // The one file written belongs to frame 1, yet frame 0 has the same name. An import that
        // took the first frame of that name would give the pixels to the empty one.
        QTest::addRow("%s: an empty frame shares the next one's name", how)
            << tree << QList<QByteArray>{"ROAD.PIX", "ROAD.PIX"} << QList<QSize>{{0, 5}, {4, 2}};
    }
}

// What an export leaves out comes back as missing, and leaves the frame as it
// is; the frames with pixels come back whole.
void TestSetExport::setWithFramesWithoutPixelsImportsBack()
{
    QFETCH(bool, tree);
    QFETCH(QList<QByteArray>, names);
    QFETCH(QList<QSize>, sizes);
    QList<PixFrame> frames;
    for (int k = 0; k < names.size(); ++k)
        frames.append(patternFrame(names[k], sizes[k].width(), sizes[k].height(), k));
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("in")));
    const QString pixPath = root.filePath(QStringLiteral("in/T.PIX"));
    test::writeFileOrFail(pixPath, encodePix(frames));
    // The tree export puts the file's set in a folder named after it.
    const QString out = root.filePath(tree ? QStringLiteral("out/T.PIX") : QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    const QByteArray table = Palette::fromPaletteFile({}, PaletteKind::Default).colourTable();
    if (tree) {
        // The whole export can succeed and still list single files that failed, so both the result
        // and its failures are checked.
        const Result<TreeExport> exported = exportTree(root.filePath(QStringLiteral("in")), root.filePath(QStringLiteral("out")),
                                                       {table, QStringLiteral("grey")}, bmpFileFormat());
        QVERIFY2(exported.ok(), qPrintable(exported.error()));
        QVERIFY2(exported->failures.isEmpty(), qPrintable(exported->failures.join(QLatin1Char('\n'))));
    } else {
        const Result<SetExportReport> exported = exportAllFrames(encodePix(frames), table, out);
        QVERIFY2(exported.ok(), qPrintable(exported.error()));
    }

    // The decoder may give back nothing for a file it does not know as its own. The planner wants
    // a result in each case, so nothing is turned into an error.
    const PictureDecoder decode = [](QByteArrayView file) {
        return decodeOwnPicture(file).value_or(Result<DecodedPicture>(Error{QStringLiteral("not a BMP of indices")}));
    };
    const Result<SetImportPlan> plan = planSetImportWith(decode, pixPath, out, {std::nullopt, {}});
    QVERIFY2(plan.ok(), qPrintable(plan.error()));
    // Shows which way the files were matched. Without this check, a manifest that went unread
    // could pass unseen when the default names happen to fit.
    QCOMPARE(plan->byManifest, tree);
    QCOMPARE(plan->refusedBy, -1);
    QList<int> imported;
    for (const auto& [k, pixels] : plan->pictures) {
        imported.append(k);
        QCOMPARE(pixels.pixels, frames[k].image.pixels);
    }
    // The frames expected back are worked out from the pixels themselves: for the sizes 4x2, 0x5,
    // 3x3 and 6x0 the list is 0 and 2, and frames 1 and 3 must be marked as missing.
    QList<int> withPixels;
    for (int k = 0; k < frames.size(); ++k) {
        if (!frames[k].image.pixels.isEmpty())
            withPixels.append(k);
        else
            QCOMPARE(plan->frames[k].check, FrameCheck::Missing);
    }
    // Compares the order as well as the members, so the plan has to hold its pictures in frame
    // order.
    QCOMPARE(imported, withPixels);
}

void TestSetExport::damagedFileKeepsWhatWasWritten()
{
    QByteArray pix = encodePix({patternFrame("A.PIX", 4, 4), patternFrame("B.PIX", 4, 4, 1)});
    // The low byte of the length stays 4, the true width, so the two bytes together read 0x9004,
    // which is 36868.
    pix[25 + 27 + 5 + 16 + 17] = '\x90'; // second frame's row length high byte: 36868 wide
    QTemporaryDir out;
    const Result<SetExportReport> report = exportAllFrames(pix, Palette::fromPaletteFile({}, PaletteKind::Default).colourTable(), out.path());
    QVERIFY(!report.ok());
    // The message has to name the impossible width, so that the user can tell damage in the file
    // from a failure of the disk.
    QVERIFY(report.error().contains(QLatin1String("36868")));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{"A.BMP"});
}

void TestSetExport::unwritableFolderFails()
{
    QTemporaryDir out;
    const QByteArray pix = encodePix({patternFrame("A.PIX", 4, 4)});
    // Neither of the two folders exists, and the export is expected to fail and not to create
    // them.
    const Result<SetExportReport> report = exportAllFrames(pix, Palette::fromPaletteFile({}, PaletteKind::Default).colourTable(), out.filePath(QStringLiteral("missing/deeper")));
    QVERIFY(!report.ok());
    QVERIFY(!report.error().isEmpty());
}

namespace {

// Each name carries the index of its frame, F0.PIX, F1.PIX and so on, which the tests read back
// from the file names. Widths go from 3 to 7, so neighbouring frames differ in size as well as in
// pixels.
QList<PixFrame> numberedFrames(int count)
{
    QList<PixFrame> frames;
    for (int k = 0; k < count; ++k)
        frames.append(patternFrame(QByteArray("F") + QByteArray::number(k) + ".PIX", 3 + k % 5, 3, k));
    return frames;
}

// BMP files whose jobs run `before` first, then write as the BMP format does.
FrameFileFormat bmpAfter(std::function<void(int frame)> before)
{
    FrameFileFormat format = bmpFileFormat();
    // Kept as a copy, because format.job is replaced on the next line and the new function still
    // has to call the old one.
    const auto bmp = format.job;
    format.job = [bmp, before](const QString& path, QByteArrayView pix, const FrameLocation& frame, QByteArrayView table) {
        FileJob job = bmp(path, pix, frame, table);
        // Takes the number out of the name: F12.BMP has the base name F12, and without its first
        // letter that is 12. This holds for the names numberedFrames gives, which are unique and
        // so get no number added.
        const int number = QFileInfo(path).baseName().mid(1).toInt();
        // A job either makes its bytes or writes them to a device, and the wrapper keeps the kind
        // it was given. The wait goes inside the new function, so it happens when the job runs and
        // not when it is set up.
        if (job.make)
            return FileJob{path, {}, [make = job.make, before, number] {
                               before(number);
                               return make();
                           }};
        return FileJob{path, [write = job.write, before, number](QIODevice& out) {
                           before(number);
                           return write(out);
                       }, {}};
    };
    return format;
}

} // namespace

// The frames after the first few wait until the cancel has been asked for, so
// the export cannot have finished before it is told to stop.
void TestSetExport::cancelLeavesWholeFilesOfTheFirstFrames()
{
    const QList<PixFrame> frames = numberedFrames(60);
    const QByteArray table = Palette::fromPaletteFile({}, PaletteKind::Default).colourTable();
    constexpr int kThreads = 4;
    // Set by the progress callback and read by jobs that may run on other threads, hence atomic.
    std::atomic<bool> cancelAsked{false};
    const FrameFileFormat format = bmpAfter([&](int frame) {
        QElapsedTimer waited;
        waited.start();
        // Frames 0 to 3 go straight through, one for each thread, so there is something to report
        // progress on. The limit of ten seconds ends the wait even if the callback is not called,
        // and the test then fails instead of hanging.
        while (frame >= kThreads && !cancelAsked.load() && waited.elapsed() < 10000)
            QThread::msleep(1);
    });
    QTemporaryDir out;
    int calls = 0;
    const Result<SetExportReport> report = exportAllFrames(encodePix(frames), table, out.path(),
                                                           [&](int, int) {
                                                               ++calls;
                                                               cancelAsked.store(true);
                                                               return false;
                                                           },
                                                           format, kThreads);
    QVERIFY2(report.ok(), qPrintable(report.error()));
    // Returning false is final: the callback is not asked again, even though other jobs may still
    // be finishing.
    QCOMPARE(calls, 1);
    QVERIFY(report->cancelled);
    QVERIFY(!report->written.isEmpty() && report->written.size() < frames.size());
    // The names must be F0, F1, F2 and on without a gap. A cancelled export keeps an unbroken run
    // from the start, whichever thread finished first.
    for (int k = 0; k < report->written.size(); ++k) {
        QCOMPARE(report->written[k], QStringLiteral("F%1.BMP").arg(k));
        QCOMPARE(test::readFileOrFail(out.filePath(report->written[k])), encodeBmp(frames[k].image, table));
    }
    QStringList onDisk = QDir(out.path()).entryList(QDir::Files | QDir::Hidden);
    QStringList written = report->written;
    // Both lists are sorted the same way before they are compared, because frame order puts F10
    // after F9 while text order puts it before F2.
    onDisk.sort();
    written.sort();
    QCOMPARE(onDisk, written);
}

void TestSetExport::failureMidSetLeavesNoPartOfAFile_data()
{
    QTest::addColumn<bool>("replacing"); // the failing frame's file is there from before
    QTest::addColumn<int>("threads");
    QTest::newRow("a new file, one thread") << false << 1;
    QTest::newRow("a new file, four threads") << false << 4;
    QTest::newRow("replacing a file, four threads") << true << 4;
}

// Frame 7's file fails halfway through its bytes: the export says why, and
// leaves neither a part of that file nor a temporary one; a file it was to
// replace keeps its old bytes.
void TestSetExport::failureMidSetLeavesNoPartOfAFile()
{
    QFETCH(bool, replacing);
    QFETCH(int, threads);
    const QList<PixFrame> frames = numberedFrames(30);
    const QByteArray table = Palette::fromPaletteFile({}, PaletteKind::Default).colourTable();
    FrameFileFormat format = bmpFileFormat();
    const auto bmp = format.job;
    format.job = [bmp](const QString& path, QByteArrayView pix, const FrameLocation& frame, QByteArrayView colours) {
        // The job is told the final path even if the bytes go to a temporary file first, so the
        // frame can be picked by its name here.
        if (!path.endsWith(QLatin1String("/F7.BMP")))
            return bmp(path, pix, frame, colours);
        return FileJob{path, [](QIODevice& out) -> Status {
                           // Some bytes really go out before the error, so there is a started file
                           // to clear away. An error without them would not test that.
                           out.write(QByteArray(500, 'z'));
                           return Error{QStringLiteral("the disk is full")};
                       }, {}};
    };
    QTemporaryDir out;
    if (replacing)
        test::writeFileOrFail(out.filePath(QStringLiteral("F7.BMP")), "old");
    const Result<SetExportReport> report = exportAllFrames(encodePix(frames), table, out.path(), {}, format, threads);
    QVERIFY(!report.ok());
    // The job's own words reach the caller unchanged, with no path or frame name added.
    QCOMPARE(report.error(), QStringLiteral("the disk is full"));
    // Frames after 7 may or may not be there, depending on the threads. The loop therefore asks
    // that whatever is there is whole, and not which files there are.
    for (const QString& name : QDir(out.path()).entryList(QDir::Files | QDir::Hidden)) {
        QVERIFY2(!name.startsWith(QLatin1Char('.')), qPrintable(name));
        const int k = QFileInfo(name).baseName().mid(1).toInt();
        QCOMPARE(test::readFileOrFail(out.filePath(name)), k == 7 ? QByteArray("old") : encodeBmp(frames[k].image, table));
    }
    QCOMPARE(QFileInfo::exists(out.filePath(QStringLiteral("F7.BMP"))), replacing);
    // Frame 6 has to be on disk with four threads too, so a failure must not drop the jobs of
    // earlier frames that are still running.
    QVERIFY(QFileInfo::exists(out.filePath(QStringLiteral("F6.BMP")))); // the frames before it stay
}

// A frame whose file name is taken by a folder: a failure of the system's
// own, reported with the path, after which the frames before it stay.
void TestSetExport::folderInTheWayIsReported()
{
    const QList<PixFrame> frames = numberedFrames(5);
    QTemporaryDir out;
    QVERIFY(QDir(out.path()).mkdir(QStringLiteral("F3.BMP")));
    // With one thread the frames are written strictly in turn, so F4 is not started after F3 fails
    // and the list of files below can be exact.
    const Result<SetExportReport> report = exportAllFrames(encodePix(frames), Palette::fromPaletteFile({}, PaletteKind::Default).colourTable(), out.path(), {}, bmpFileFormat(), 1);
    QVERIFY(!report.ok());
    QVERIFY2(report.error().contains(out.filePath(QStringLiteral("F3.BMP"))) && report.error().contains(QLatin1String("folder")), qPrintable(report.error()));
    // The folder F3.BMP is still there, but the filter for files leaves it out of the list.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), (QStringList{"F0.BMP", "F1.BMP", "F2.BMP"}));
}

// Runs the tests without a graphical application, so no display is needed.
QTEST_GUILESS_MAIN(TestSetExport)
#include "tst_setexport.moc"
