/*
 * Takes one frame of a PIX file through an edit in another program and back. beginExternalEdit
 * puts the frame into a PNG work file, a helper overwrites that file as a paint program would, and
 * takeBackExternalEdit compares the save with the edit's baseline and either writes it into the
 * PIX or reports what stands in the way. A save that was held back is finished by
 * commitExternalEdit, or by a second take-back with the new size agreed. After a successful
 * take-back, acceptTakenBack moves the baseline on, so that a further save can be judged.
 */
#include "core/exchange/ExternalEdit.h"
#include "core/exchange/PixRewrite.h"
#include "core/game/SampleGame.h"
#include "core/pix/PixEdit.h"
#include "core/pix/PixLayout.h"
#include "core/pix/PixWriter.h"
#include "images/ImageConvert.h"
#include "images/LinkedCodecs.h"
#include "support/Fixtures.h"
#include "support/PictureFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace quill;
using namespace quill::test;

namespace {

Palette gamePalette()
{
    return Palette::fromPaletteFile(samplePaletteFile(false), PaletteKind::Default);
}

// The frame as the file holds it now.
IndexedImage frameIn(const QString& pix, int k)
{
    const QByteArray bytes = readFileOrFail(pix);
    return readFramePixels(bytes, indexFrames(bytes).frames.value(k));
}

// A save by another program: the picture in the game's colours, by Qt's own
// PNG writer (not the program's), as a paint program writes it.
void saveAsOtherProgram(const QString& path, const IndexedImage& image, const QByteArray& table)
{
    // An indexed image needs its colour table set as well as its pixels, since the bytes copied
    // below are only positions in that table.
    QImage picture(image.width, image.height, QImage::Format_Indexed8);
    picture.setColorTable(toColourList(table));
    // Rows are copied one at a time because QImage pads each scan line to a multiple of four
    // bytes: a frame 6 wide has lines of 8 bytes, while the frame's own rows hold 6.
    for (int y = 0; y < image.height; ++y)
        std::memcpy(picture.scanLine(y), image.row(y).data(), size_t(image.width));
    // QVERIFY returns from the enclosing function on failure, which is why this helper has to
    // return void.
    QVERIFY(picture.save(path, "PNG"));
}

// Gives a copy that is sure to differ: the XOR changes the first pixel whatever it held, while the
// last pixel simply becomes 7. The image must not be empty. Applied twice, the XOR restores the
// first pixel and the last one stays 7.
IndexedImage changed(IndexedImage image)
{
    image.pixels[0] = char(quint8(image.pixels[0]) ^ 0x55);
    image.pixels[image.pixels.size() - 1] = 7;
    return image;
}

} // namespace

class TestExternalEdit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void workFileNames_data();
    void workFileNames();
    void workFolderIsPrivate();
    void goesOutAsTheFramesIndices();
    void aSaveInTheGamesColoursIsWrittenAtOnce();
    void anUnchangedSaveWritesNothing();
    void otherColoursOrSizeWaitForTheUser_data();
    void otherColoursOrSizeWaitForTheUser();
    void aFrameChangedMeanwhileIsNotOverwritten();
    void settledMeansUnchangedSinceLastLook();

private:
    // Replaced before each test, which deletes the previous folder along with the PIX and any
    // backup in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_pix;
    // The PIX byte for byte as init wrote it, to show that a step left the file alone or that the
    // backup holds the first state.
    QByteArray m_original;
    Palette m_game;
};

void TestExternalEdit::initTestCase()
{
    // Has to come before any path is looked up, so that locations taken from QStandardPaths are
    // the test ones and not the user's own.
    QStandardPaths::setTestModeEnabled(true);
    m_game = gamePalette();
}

// Qt Test calls this before each test function and each data row, so no test sees a PIX that
// another one has rewritten.
void TestExternalEdit::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_pix = m_dir->filePath(QStringLiteral("TEXTURES.PIX"));
    // The frames differ in size and pattern, so a write to the wrong one shows. Tests rebuild the
    // expected pixels with the same numbers: patternImage(6, 5, 1) is frame 1, BRICKS.PIX.
    writeFileOrFail(m_pix, encodePix({patternFrame("ROAD.PIX", 8, 4), patternFrame("BRICKS.PIX", 6, 5, 1), patternFrame("SKY.PIX", 3, 3, 2)}));
    m_original = readFileOrFail(m_pix);
}

void TestExternalEdit::workFileNames_data()
{
    QTest::addColumn<QString>("pix");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("expected");
    QTest::newRow("file and frame, less their extensions") << "/g/TEXTURES.PIX" << QByteArray("BRICKS.PIX") << "TEXTURES-BRICKS.png";
    QTest::newRow("lower case kept") << "/g/cars.pix" << QByteArray("Eagle.pix") << "cars-Eagle.png";
    // The frame name holds one backslash and one forward slash. Both count as separators, so only
    // "Y.PIX" is left, and then its extension goes.
    QTest::newRow("a frame name's slashes never choose a folder") << "/g/A.PIX" << QByteArray("..\\X/Y.PIX") << "A-Y.png";
    QTest::newRow("a frame without extension") << "/g/A.PIX" << QByteArray("TYRE") << "A-TYRE.png";
}

void TestExternalEdit::workFileNames()
{
    QFETCH(QString, pix);
    QFETCH(QByteArray, frame);
    QFETCH(QString, expected);
    QCOMPARE(externalEditFileName(pix, frame), expected);
}

// Made private, and made private again when found open to others.
void TestExternalEdit::workFolderIsPrivate()
{
#ifdef Q_OS_WIN
    QSKIP("Windows has no mode bits: the folder is private through the access list it inherits from the user's profile");
#else
    const Result<QString> folder = externalEditFolder();
    QVERIFY2(folder, qPrintable(folder.error()));
    // Opens the existing folder to others, so that the next call has something to put right.
    QVERIFY(::chmod(QFile::encodeName(folder.value()).constData(), 0755) == 0);
    const Result<QString> again = externalEditFolder();
    QVERIFY2(again, qPrintable(again.error()));
    QCOMPARE(again.value(), folder.value());
    struct stat info {};
    // lstat reports on the entry itself and does not follow a symbolic link; the mask below drops
    // the file type bits and leaves the permissions.
    QVERIFY(::lstat(QFile::encodeName(folder.value()).constData(), &info) == 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0700));
#endif
}

// All 256 entries of the game's palette, and the frame's indices as they are.
void TestExternalEdit::goesOutAsTheFramesIndices()
{
    const Result<ExternalEdit> edit = beginExternalEdit(m_pix, 1, m_game, linkedPictureCodecs());
    QVERIFY2(edit, qPrintable(edit.error()));
    QCOMPARE(QFileInfo(edit->workFile).fileName(), QStringLiteral("TEXTURES-BRICKS.png"));
    QCOMPARE(edit->frameName, QByteArray("BRICKS.PIX"));
    const QImage png(edit->workFile, "PNG");
    QCOMPARE(png.format(), QImage::Format_Indexed8);
    // The frame has only 30 pixels, so a table cut down to the colours in use could not reach 256
    // entries.
    QCOMPARE(png.colorTable().size(), 256);
    QCOMPARE(png.colorTable(), toColourList(m_game));
    const IndexedImage expected = patternImage(6, 5, 1);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x)
            QCOMPARE(png.pixelIndex(x, y), int(expected.at(x, y)));
    }
    // Starting an edit only reads the PIX.
    QCOMPARE(readFileOrFail(m_pix), m_original);
}

void TestExternalEdit::aSaveInTheGamesColoursIsWrittenAtOnce()
{
    Result<ExternalEdit> edit = beginExternalEdit(m_pix, 1, m_game, linkedPictureCodecs());
    QVERIFY2(edit, qPrintable(edit.error()));
    const IndexedImage painted = changed(edit->baseline);
    saveAsOtherProgram(edit->workFile, painted, m_game.colourTable());

    const EditResult result = takeBackExternalEdit(edit.value(), m_game, {ColourChoice::Match}, linkedPictureCodecs());
    QCOMPARE(int(result.outcome), int(EditOutcome::Done));
    QCOMPARE(result.frame, 1);
    QCOMPARE(frameIn(m_pix, 1).pixels, painted.pixels);
    // The neighbours must survive the rewrite of the frame between them.
    QCOMPARE(frameIn(m_pix, 0).pixels, patternImage(8, 4).pixels);
    QCOMPARE(frameIn(m_pix, 2).pixels, patternImage(3, 3, 2).pixels);
    const Result<RewriteNames> names = rewriteNames(m_pix);
    QCOMPARE(readFileOrFail(names->backup), m_original);

    // The next save is judged against what this one wrote.
    acceptTakenBack(edit.value(), result);
    QCOMPARE(edit->baseline.pixels, painted.pixels);
    // The second change puts the first pixel back and leaves the last at 7, so this save differs
    // from the accepted baseline in its first pixel alone.
    const IndexedImage second = changed(painted);
    saveAsOtherProgram(edit->workFile, second, m_game.colourTable());
    QCOMPARE(int(takeBackExternalEdit(edit.value(), m_game, {ColourChoice::Match}, linkedPictureCodecs()).outcome), int(EditOutcome::Done));
    QCOMPARE(frameIn(m_pix, 1).pixels, second.pixels);
    // The backup still holds the file from before the first write, not the state between the two.
    QCOMPARE(readFileOrFail(names->backup), m_original);
}

void TestExternalEdit::anUnchangedSaveWritesNothing()
{
    const Result<ExternalEdit> edit = beginExternalEdit(m_pix, 0, m_game, linkedPictureCodecs());
    QVERIFY2(edit, qPrintable(edit.error()));
    saveAsOtherProgram(edit->workFile, edit->baseline, m_game.colourTable());
    const EditResult result = takeBackExternalEdit(edit.value(), m_game, {ColourChoice::Match}, linkedPictureCodecs());
    QCOMPARE(int(result.outcome), int(EditOutcome::Unchanged));
    // Not even a backup appears beside the PIX when there is nothing to write.
    QCOMPARE(filesIn(m_dir->path()), QStringList{"TEXTURES.PIX"});
}

void TestExternalEdit::otherColoursOrSizeWaitForTheUser_data()
{
    QTest::addColumn<bool>("otherSize");
    QTest::newRow("the picture in colours only") << false;
    QTest::newRow("the picture grown by a column") << true;
}

// Neither is written without the user's word; the size, once agreed, is
// judged again at the picture's own size.
void TestExternalEdit::otherColoursOrSizeWaitForTheUser()
{
    QFETCH(bool, otherSize);
    const Result<ExternalEdit> edit = beginExternalEdit(m_pix, 2, m_game, linkedPictureCodecs());
    QVERIFY2(edit, qPrintable(edit.error()));
    const IndexedImage grown = patternImage(4, 3, 5);
    // Each row leaves one thing in doubt. The grown picture keeps the game's colour table, so only
    // its size differs from the 3 x 3 frame; the other keeps the size but is an RGB BMP without
    // indices, stored under the work file's .png name.
    if (otherSize)
        saveAsOtherProgram(edit->workFile, grown, m_game.colourTable());
    else
        writeFileOrFail(edit->workFile, rgbBmp(coloursOf(changed(edit->baseline), m_game)));

    const EditResult result = takeBackExternalEdit(edit.value(), m_game, {ColourChoice::Match}, linkedPictureCodecs());
    QCOMPARE(int(result.outcome), int(otherSize ? EditOutcome::NeedsSize : EditOutcome::NeedsColours));
    QCOMPARE(readFileOrFail(m_pix), m_original);
    // The matched indices come back in the result although nothing was written, ready for a later
    // commit.
    if (!otherSize) {
        QCOMPARE(result.pixels.pixels, changed(edit->baseline).pixels); // the exact colours match back
        return;
    }
    QCOMPARE(result.plan.pictureSize, QSize(4, 3));
    // The same save is judged again, now with the picture's size agreed, and the frame in the PIX
    // becomes 4 x 3.
    const EditResult resized = takeBackExternalEdit(edit.value(), m_game, {ColourChoice::Match}, linkedPictureCodecs(), EditSize::Picture);
    QCOMPARE(int(resized.outcome), int(EditOutcome::Done));
    const IndexedImage now = frameIn(m_pix, 2);
    QCOMPARE(QSize(now.width, now.height), QSize(4, 3));
    QCOMPARE(now.pixels, grown.pixels);
}

void TestExternalEdit::aFrameChangedMeanwhileIsNotOverwritten()
{
    const Result<ExternalEdit> edit = beginExternalEdit(m_pix, 1, m_game, linkedPictureCodecs());
    QVERIFY2(edit, qPrintable(edit.error()));
    // Another program puts a frame before it and paints it.
    const IndexedImage theirs = patternImage(6, 5, 8);
    // This must come before the insertion: once NEW.PIX stands at 0, index 1 is ROAD.PIX and
    // BRICKS.PIX has moved to 2.
    QVERIFY(rewriteFramePixels(m_pix, 1, theirs).ok());
    Result<QByteArray> inserted = addFrame(readFileOrFail(m_pix), patternFrame("NEW.PIX", 2, 2), 0);
    QVERIFY(inserted);
    writeFileOrFail(m_pix, inserted.value());
    // Taken after both foreign changes, so the comparison below shows that the refused take-back
    // wrote nothing over them.
    const QByteArray before = readFileOrFail(m_pix);

    const IndexedImage painted = changed(edit->baseline);
    saveAsOtherProgram(edit->workFile, painted, m_game.colourTable());
    const EditResult result = takeBackExternalEdit(edit.value(), m_game, {ColourChoice::Match}, linkedPictureCodecs());
    QCOMPARE(int(result.outcome), int(EditOutcome::ChangedMeanwhile));
    QCOMPARE(readFileOrFail(m_pix), before);

    // The refused result still carries the user's pixels, so overwriting needs no second reading
    // of the work file.
    const EditResult overwritten = commitExternalEdit(edit.value(), result.pixels, Meanwhile::Overwrite);
    QCOMPARE(int(overwritten.outcome), int(EditOutcome::Done));
    QCOMPARE(overwritten.frame, 2); // found by its name, one place further on
    QCOMPARE(frameIn(m_pix, 2).pixels, painted.pixels);
    QCOMPARE(frameIn(m_pix, 0).pixels, patternImage(2, 2).pixels);
}

void TestExternalEdit::settledMeansUnchangedSinceLastLook()
{
    const QString path = m_dir->filePath(QStringLiteral("p.png"));
    // A missing file does not count as settled, even though its stamp is the same at both looks.
    QVERIFY(!hasSettled(path, FileStamp::of(path)));
    writeFileOrFail(path, "first");
    const FileStamp first = FileStamp::of(path);
    QVERIFY(hasSettled(path, first));
    // The content grows from 5 to 14 bytes, so the two states differ in size even if both writes
    // get the same file time.
    writeFileOrFail(path, "second, longer");
    QVERIFY(!hasSettled(path, first));
    QVERIFY(hasSettled(path, FileStamp::of(path)));
}

QTEST_MAIN(TestExternalEdit)
#include "tst_externaledit.moc"
