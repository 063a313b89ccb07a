/*
 * Plays a user who imports pictures into single frames of a PIX file and restores the file from
 * its backup, then checks the bytes left on disk. init writes a three-frame ROADS.PIX and three
 * BMPs, keeps the PIX's bytes in m_original and opens it in the main window. runImport opens the
 * import window, runs a test's steps in it and closes it. Answers to message boxes are queued
 * before the click that raises them, since that click returns only when the boxes are gone. Most
 * expected files are built from frames() with encodePix, so a change to a neighbouring frame fails
 * too.
 */
#include "support/SymbolicLinks.h"
#include "MainWindowFixture.h"
#include "ModalDriver.h"

#include "ui/common/FileLists.h"
#include "ui/main/FrameCombo.h"
#include "images/ImageConvert.h"
#include "ui/common/PictureBox.h"
#include "ui/main/StatusStrip.h"
#include "core/pix/BmpWriter.h"
#include "core/pix/Palette.h"
#include "core/pix/PixDocument.h"
#include "core/pix/PixEdit.h"
#include "support/Fixtures.h"
#include "support/PictureFiles.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <array>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

using namespace quill;
using namespace quill::test;

namespace {

// The last two frames share their name and their size of 13 x 7 but not their pixels, so an import
// that looked its frame up by name would change frame 1 when frame 2 was chosen.
QList<PixFrame> frames()
{
    return {patternFrame("ROAD.PIX", 64, 32), patternFrame("ODD.PIX", 13, 7, 1), patternFrame("ODD.PIX", 13, 7, 2)};
}

void clickListed(FileList* list, const QString& name)
{
    const QList<QListWidgetItem*> items = list->findItems(name, Qt::MatchExactly);
    QVERIFY2(!items.isEmpty(), qPrintable(name));
    // A real click at the middle of the row, in the viewport's coordinates, so the list reacts as
    // it does to a user. Nothing scrolls here: the row has to be in view already.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
}

void chooseInCombo(QComboBox* combo, int k)
{
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    // The popup may not be up yet when showPopup returns. QTRY_VERIFY lets events run while it
    // waits, and an earlier click could miss the row.
    QTRY_VERIFY(view->isVisible());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(k, 0)).center());
}

// Answers the coming message boxes in turn, recording each in `seen`, which
// has room for one per answer.
void answerInTurn(QList<QMessageBox::StandardButton> buttons, SeenMessage* seen)
{
    if (buttons.isEmpty())
        return;
    const QMessageBox::StandardButton first = buttons.takeFirst();
    // Only one answer is queued at a time, and its callback queues the rest for the next slot.
    // {Yes, Yes, Ok} therefore fills seen[0], seen[1] and seen[2], and the array has to stay alive
    // and in place until the last box has closed.
    answerNextMessage(first, seen, [buttons, seen] { answerInTurn(buttons, seen + 1); });
}

} // namespace

class TestImportDialog : public QObject {
    Q_OBJECT

private slots:
    void init();
    void importsIntoTheChosenFrame_data();
    void importsIntoTheChosenFrame();
    void pictureOfAnotherSizeAsksToResize_data();
    void pictureOfAnotherSizeAsksToResize();
    void restoreGivesBackTheOriginal();
    void restoreThatIsRefusedSaysWhy_data();
    void restoreThatIsRefusedSaysWhy();
    void listsEveryKindOfPictureItTakes_data();
    void listsEveryKindOfPictureItTakes();
    void ditherCaptionShowsWhole();
    void foreignColoursAreMatchedOnRequest_data();
    void foreignColoursAreMatchedOnRequest();
    void fileChangedWhileAskingIsReadAgain_data();
    void fileChangedWhileAskingIsReadAgain();

private:
    // Opens the import window; `steps` run inside it before it is closed.
    void runImport(const std::function<void(QWidget*)>& steps);

    std::unique_ptr<MainWindowFixture> m_f;
    std::unique_ptr<QTemporaryDir> m_bmps;
    // The PIX as it was before the main window opened it, which is what a backup or a refused
    // import is compared with.
    QByteArray m_original;
    QString m_pix;
};

void TestImportDialog::init()
{
    m_f = std::make_unique<MainWindowFixture>();
    m_bmps = std::make_unique<QTemporaryDir>();
    m_f->addPix(QStringLiteral("ROADS.PIX"), frames());
    m_pix = m_f->pixelmap() + QStringLiteral("ROADS.PIX");
    m_original = readFileOrFail(m_pix);
    // Pictures in the game's own colours: their indices are taken as they are.
    const QByteArray table = loadGamePalette(m_f->gameDir(), PaletteKind::Default).colourTable();
    // The 9 is a number frames() does not pass for its own pixels, so the imported picture can be
    // told from the one it replaces.
    writeFileOrFail(m_bmps->filePath(QStringLiteral("NEWODD.BMP")), encodeBmp(patternImage(13, 7, 9), table));
    writeFileOrFail(m_bmps->filePath(QStringLiteral("NEWROAD.BMP")), encodeBmp(patternImage(64, 32, 9), table));
    writeFileOrFail(m_bmps->filePath(QStringLiteral("WRONG.BMP")), encodeBmp(patternImage(10, 10, 9), table));
    m_f->open();
    m_f->clickFile(QStringLiteral("ROADS.PIX"));
}

void TestImportDialog::runImport(const std::function<void(QWidget*)>& steps)
{
    onNextModal([this, steps](QWidget* window) {
        window->findChild<DirList*>(QStringLiteral("Dir1"))->setPath(m_bmps->path());
        steps(window);
        // An import writes the file at once, so Cancel only closes the window and undoes nothing.
        // It is also reached when a check inside `steps` fails, because that returns from `steps`
        // alone, and the window does not stay open.
        clickButton(window, "CancelButton");
    });
    QTest::mouseClick(m_f->child<QPushButton>("ImportButton"), Qt::LeftButton);
}

void TestImportDialog::importsIntoTheChosenFrame_data()
{
    QTest::addColumn<int>("frame");
    QTest::addColumn<QString>("bmp");
    QTest::addColumn<QStringList>("messages");
    const QString success = QStringLiteral("Frame successfully imported.\n\nWarning:\nIf your BMP differed in size from the original PIX "
                                           "file,\nthen it will NOT work in the game!");
    // Importing into the first frame raises a box with that frame's size, " 64 32", before the
    // success message. Other frames raise the success message alone, so the length of this list
    // also tells the test how many boxes to answer.
    QTest::newRow("first frame shows its size first") << 0 << "NEWROAD.BMP" << QStringList{" 64 32", success};
    QTest::newRow("second of two frames named alike") << 2 << "NEWODD.BMP" << QStringList{success};
}

void TestImportDialog::importsIntoTheChosenFrame()
{
    QFETCH(int, frame);
    QFETCH(QString, bmp);
    QFETCH(QStringList, messages);
    std::array<SeenMessage, 2> seen;
    runImport([&](QWidget* window) {
        auto* combo = window->findChild<QComboBox*>(QStringLiteral("Combo1"));
        QCOMPARE(combo->count(), 3);
        chooseInCombo(combo, frame);
        QCOMPARE(m_f->form().currentFrame(), frame); // the main window follows
        clickListed(window->findChild<FileList*>(QStringLiteral("File1")), bmp);
        QVERIFY(!window->findChild<StretchImage*>(QStringLiteral("ImportImage"))->picture().isNull());
        auto* importButton = window->findChild<QPushButton*>(QStringLiteral("ImportButton"));
        QVERIFY(importButton->isEnabled());
        // The second answer is queued only once the first box has been answered, and only for a
        // row with two messages, since otherwise it would wait for a box that never comes.
        if (messages.size() == 2)
            answerNextMessage(QMessageBox::Ok, &seen[0], [&] { answerNextMessage(QMessageBox::Ok, &seen[1]); });
        else
            answerNextMessage(QMessageBox::Ok, &seen[0]);
        QTest::mouseClick(importButton, Qt::LeftButton);
    });
    QStringList seenTexts;
    for (int i = 0; i < messages.size(); ++i)
        seenTexts.append(seen[i].text);
    QCOMPARE(seenTexts, messages);

    QList<PixFrame> expected = frames();
    // At the frame's own size this equals the BMP chosen in the row: 64 x 32 for NEWROAD.BMP and
    // 13 x 7 for NEWODD.BMP.
    expected[frame].image = patternImage(expected[frame].image.width, expected[frame].image.height, 9);
    QCOMPARE(readFileOrFail(m_pix), encodePix(expected));
    // The backup holds the file from before the import, and no ROADS.OLD may remain beside it once
    // the import is done.
    QCOMPARE(readFileOrFail(m_f->pixelmap() + QStringLiteral("ROADS.BAK")), m_original);
    QVERIFY(!QFile::exists(m_f->pixelmap() + QStringLiteral("ROADS.OLD")));
    QCOMPARE(m_f->form().currentFrame(), 0); // closing shows the first frame again
}

void TestImportDialog::listsEveryKindOfPictureItTakes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("listed");
    const QStringList bmps{"NEWODD.BMP", "NEWROAD.BMP", "WRONG.BMP"};
    // The order ignores case, and a full stop sorts before a digit, which puts odd.png ahead of
    // ODD8.PNG. The notes.txt that the test writes would stand between NEWROAD.BMP and odd.png, so
    // its absence shows that other files are filtered out.
    QTest::newRow("pictures of every kind, at first") << 0 << QStringList{"NEWODD.BMP", "NEWROAD.BMP", "odd.png", "ODD8.PNG", "WRONG.BMP"};
    QTest::newRow("BMP only") << 1 << bmps;
    QTest::newRow("PNG only, either case of the extension") << 2 << QStringList{"odd.png", "ODD8.PNG"};
}

// A palette PNG as other programs write them, under a lower- and an
// upper-case extension, is listed beside the BMPs and imported by its indices.
void TestImportDialog::listsEveryKindOfPictureItTakes()
{
    QFETCH(int, type);
    QFETCH(QStringList, listed);
    const QByteArray table = loadGamePalette(m_f->gameDir(), PaletteKind::Default).colourTable();
    // The two PNGs are made with 4 and 5, so importing one in place of the other would show in the
    // file.
    writeFileOrFail(m_bmps->filePath(QStringLiteral("odd.png")), indexedPng(patternImage(13, 7, 4), 8, table));
    writeFileOrFail(m_bmps->filePath(QStringLiteral("ODD8.PNG")), indexedPng(patternImage(13, 7, 5), 8, table));
    writeFileOrFail(m_bmps->filePath(QStringLiteral("notes.txt")), "not a picture");
    runImport([&](QWidget* window) {
        auto* types = window->findChild<QComboBox*>(QStringLiteral("FileType"));
        QVERIFY(types);
        QCOMPARE(types->currentIndex(), 0);
        // Type 0 is not clicked, because that row checks what the window lists on opening.
        if (type != 0) {
            types->showPopup();
            QAbstractItemView* view = types->view();
            QTRY_VERIFY(view->isVisible());
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(type, 0)).center());
            QTRY_COMPARE(types->currentIndex(), type);
        }
        auto* files = window->findChild<FileList*>(QStringLiteral("File1"));
        QStringList shown;
        for (int i = 0; i < files->count(); ++i)
            shown.append(files->item(i)->text());
        QCOMPARE(shown, listed);
        // With BMPs only there is no ODD8.PNG to click, so this row imports nothing and the file
        // is expected unchanged further down.
        if (type == 1)
            return;
        chooseInCombo(window->findChild<QComboBox*>(QStringLiteral("Combo1")), 1);
        clickListed(files, QStringLiteral("ODD8.PNG"));
        answerNextMessage(QMessageBox::Ok);
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("ImportButton")), Qt::LeftButton);
    });
    QList<PixFrame> expected = frames();
    if (type != 1)
        expected[1].image = patternImage(13, 7, 5);
    QCOMPARE(readFileOrFail(m_pix), encodePix(expected));
}

// The whole caption within the window's width, whatever the font.
void TestImportDialog::ditherCaptionShowsWhole()
{
    runImport([&](QWidget* window) {
        auto* dither = window->findChild<QCheckBox*>(QStringLiteral("DitherCheck"));
        QVERIFY(dither);
        // The caption may hold a shortcut mark and a line break, which are taken out before
        // comparing. text() returns a copy, so the check box keeps its own.
        QCOMPARE(dither->text().remove(QLatin1Char('&')).replace(QLatin1Char('\n'), QLatin1Char(' ')), QStringLiteral("Dither matched colours"));
        // sizeHint is the room the caption needs in the font in use, and width and height are what
        // the layout gave it.
        QVERIFY2(dither->sizeHint().width() <= dither->width(), qPrintable(QStringLiteral("%1 > %2").arg(dither->sizeHint().width()).arg(dither->width())));
        QVERIFY(dither->sizeHint().height() <= dither->height());
        QVERIFY(dither->geometry().right() < window->findChild<QWidget*>(QStringLiteral("Frame1"))->geometry().left());
    });
}

using Buttons = QList<QMessageBox::StandardButton>;

void TestImportDialog::pictureOfAnotherSizeAsksToResize_data()
{
    QTest::addColumn<int>("frame");
    QTest::addColumn<bool>("trueColour");
    // One answer for each box, in the order the boxes come up, with `asks` as an index into them.
    // The first frame's size box takes place 0, which moves the resize question to place 1.
    QTest::addColumn<Buttons>("answers");
    QTest::addColumn<int>("asks"); // which of the boxes is the question
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("resized");
    QTest::addColumn<bool>("importAgain");
    const QString odd = QStringLiteral("The picture is 10 x 10 and the frame is 13 x 7.\n\nResize the frame to the picture's size?");
    const QString road = QStringLiteral("The picture is 10 x 10 and the frame is 64 x 32.\n\nResize the frame to the picture's size?");
    using B = QMessageBox::StandardButton;
    QTest::newRow("No keeps the refusal and the file") << 1 << false << Buttons{B::No, B::Ok} << 0 << odd << false << false;
    QTest::newRow("Yes resizes the second frame, once") << 1 << false << Buttons{B::Yes, B::Ok} << 0 << odd << true << true;
    QTest::newRow("Yes resizes the first frame, after its size box")
        << 0 << false << Buttons{B::Ok, B::Yes, B::Ok} << 1 << road << true << false;
    // Two questions come before the success message: first whether to resize, at place 0, then
    // whether to match the colours. Both need a Yes for the frame to be written.
    QTest::newRow("true colour is matched at the picture's size")
        << 1 << true << Buttons{B::Yes, B::Yes, B::Ok} << 0 << odd << true << false;
}

// The frame takes the picture's size only on Yes; either way, what the file
// holds afterwards is read back through its index.
void TestImportDialog::pictureOfAnotherSizeAsksToResize()
{
    QFETCH(int, frame);
    QFETCH(bool, trueColour);
    QFETCH(Buttons, answers);
    QFETCH(int, asks);
    QFETCH(QString, question);
    QFETCH(bool, resized);
    QFETCH(bool, importAgain);
    const QByteArray table = loadGamePalette(m_f->gameDir(), PaletteKind::Default).colourTable();
    const IndexedImage wanted = patternImage(10, 10, 9);
    // Replaces the BMP from init with the same 10 x 10 picture in 24-bit colour. It then carries
    // no indices, and the import has to find them again from the colours.
    if (trueColour)
        QVERIFY(toQImage(wanted, table).convertToFormat(QImage::Format_RGB888).save(m_bmps->filePath(QStringLiteral("WRONG.BMP")), "BMP"));

    // Sized in full before the window opens, because answerInTurn holds pointers into the array
    // and a vector that grew meanwhile would leave them dangling.
    std::vector<SeenMessage> seen(size_t(answers.size()));
    std::vector<SeenMessage> again(1);
    QString dimensionsInside;
    runImport([&](QWidget* window) {
        chooseInCombo(window->findChild<QComboBox*>(QStringLiteral("Combo1")), frame);
        clickListed(window->findChild<FileList*>(QStringLiteral("File1")), QStringLiteral("WRONG.BMP"));
        answerInTurn(answers, seen.data());
        clickButton(window, "ImportButton");
        dimensionsInside = m_f->child<QLabel>("IDim")->text();
        if (!importAgain)
            return;
        // The frame now has the picture's size: the same picture goes in without a question.
        answerInTurn({QMessageBox::Ok}, again.data());
        clickButton(window, "ImportButton");
    });
    const SeenMessage& asked = seen[size_t(asks)];
    QCOMPARE(asked.text, question);
    QCOMPARE(asked.icon, QMessageBox::Question);

    // After a No the last box is the refusal, which names both sizes. The folder must hold
    // ROADS.PIX alone, so neither a backup nor a temporary file was left.
    if (!resized) {
        QCOMPARE(seen.back().icon, QMessageBox::Critical);
        QVERIFY2(seen.back().text.contains(QLatin1String("10 x 10")) && seen.back().text.contains(QLatin1String("13 x 7")),
                 qPrintable(seen.back().text));
        QCOMPARE(readFileOrFail(m_pix), m_original);
        QCOMPARE(QDir(m_f->pixelmap()).entryList(QDir::Files), QStringList{"ROADS.PIX"});
        return;
    }
    QCOMPARE(seen.back().icon, QMessageBox::NoIcon);
    QVERIFY2(seen.back().text.startsWith(QLatin1String("Frame successfully resized to 10 x 10")), qPrintable(seen.back().text));
    if (importAgain)
        QVERIFY2(again[0].text.startsWith(QLatin1String("Frame successfully imported.")), qPrintable(again[0].text));

    const Result<PixDocumentPtr> pix = PixDocument::open(m_pix);
    QVERIFY2(pix, qPrintable(pix.error()));
    const QList<PixFrame> before = frames();
    QCOMPARE(pix.value()->frameCount(), int(before.size()));
    // Every frame is read back, not just the resized one. Frame 0 going from 64 x 32 to 10 x 10
    // shrinks from 2048 pixels to 100, and the frames after it must still be found with their own
    // size, pixels and name.
    for (int k = 0; k < before.size(); ++k) {
        const Result<IndexedImage> read = pix.value()->frame(k);
        QVERIFY2(read, qPrintable(read.error()));
        const IndexedImage& expected = k == frame ? wanted : before[k].image;
        QCOMPARE(QSize(read->width, read->height), QSize(expected.width, expected.height));
        QCOMPARE(read->pixels, expected.pixels);
        QCOMPARE(pix.value()->frameName(k), QString::fromLatin1(before[k].name));
    }
    QCOMPARE(readFileOrFail(m_f->pixelmap() + QStringLiteral("ROADS.BAK")), m_original);
    QVERIFY(!QFile::exists(m_f->pixelmap() + QStringLiteral("ROADS.OLD")));
    // The main window showed the frame at its new size at once, and shows the
    // first frame, as the file now has it, once the window has closed.
    QCOMPARE(dimensionsInside, QStringLiteral("Dimensions: 10x10"));
    QCOMPARE(m_f->child<QLabel>("IDim")->text(), frame == 0 ? QStringLiteral("Dimensions: 10x10") : QStringLiteral("Dimensions: 64x32"));
}

void TestImportDialog::restoreGivesBackTheOriginal()
{
    // The picture goes in twice on purpose. The second import starts from a file that is already
    // changed, and the backup must still be the one from before the first import, not a copy of
    // the changed file.
    for (const char* bmp : {"NEWODD.BMP", "NEWODD.BMP"}) {
        runImport([&](QWidget* window) {
            chooseInCombo(window->findChild<QComboBox*>(QStringLiteral("Combo1")), 1);
            clickListed(window->findChild<FileList*>(QStringLiteral("File1")), QString::fromLatin1(bmp));
            answerNextMessage(QMessageBox::Ok);
            clickButton(window, "ImportButton");
        });
    }
    QCOMPARE(readFileOrFail(m_f->pixelmap() + QStringLiteral("ROADS.BAK")), m_original);

    SeenMessage question;
    answerNextMessage(QMessageBox::No, &question);
    QTest::mouseClick(m_f->child<QPushButton>("RestoreButton"), Qt::LeftButton);
    QCOMPARE(question.text, QStringLiteral("This will restore the image to it's original form.\n\nAre you sure?"));
    QCOMPARE(question.icon, QMessageBox::Question);
    QVERIFY(readFileOrFail(m_pix) != m_original);

    answerNextMessage(QMessageBox::Yes);
    QTest::mouseClick(m_f->child<QPushButton>("RestoreButton"), Qt::LeftButton);
    QCOMPARE(readFileOrFail(m_pix), m_original);
    // A restore uses up the backup. That sets up the last step, where Restore is pressed once
    // more, answered with Yes, and finds no backup to work from.
    QVERIFY(!QFile::exists(m_f->pixelmap() + QStringLiteral("ROADS.BAK")));
    QCOMPARE(m_f->child<StatusStrip>("Message")->lines(), QStringList{"ROAD.PIX Loaded."});

    SeenMessage failure;
    answerNextMessage(QMessageBox::Yes, nullptr, [&] { answerNextMessage(QMessageBox::Ok, &failure); });
    QTest::mouseClick(m_f->child<QPushButton>("RestoreButton"), Qt::LeftButton);
    QCOMPARE(failure.text, QStringLiteral("Backup file not found.\n\nFile not restored."));
    QCOMPARE(failure.icon, QMessageBox::Critical);
}

// A restore refused with the backup there is not "not found": the message
// gives the reason, and the file and its backup stay as they were.
void TestImportDialog::restoreThatIsRefusedSaysWhy_data()
{
    QTest::addColumn<bool>("linkedBackup"); // else the file is write-protected
    QTest::addColumn<QString>("reason");
    QTest::newRow("a write-protected file") << false << "is write-protected: it is left as it is.";
    QTest::newRow("a backup that is a link the program did not make")
        << true << "ROADS.BAK is not a backup this program made: it is a link. Nothing was changed. Look at it, then move it away or "
                   "delete it and try again.";
}

void TestImportDialog::restoreThatIsRefusedSaysWhy()
{
    QFETCH(bool, linkedBackup);
    QFETCH(QString, reason);
    const QString backup = m_f->pixelmap() + QStringLiteral("ROADS.BAK");
    // The extra bytes make the backup differ from the PIX in both rows, so a restore carried out
    // in spite of the refusal would show.
    const QByteArray kept = m_original + "earlier";
    if (linkedBackup) {
        QUILLMARK_NEEDS_SYMBOLIC_LINKS();
        const QString elsewhere = m_f->pixelmap() + QStringLiteral("elsewhere");
        writeFileOrFail(elsewhere, kept);
        QVERIFY(QFile::link(elsewhere, backup));
    } else {
        writeFileOrFail(backup, kept);
        QVERIFY(QFile::setPermissions(m_pix, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    }
    SeenMessage failure;
    answerNextMessage(QMessageBox::Yes, nullptr, [&] { answerNextMessage(QMessageBox::Ok, &failure); });
    QTest::mouseClick(m_f->child<QPushButton>("RestoreButton"), Qt::LeftButton);
    // Only the end is compared, because the first row's reason begins in mid-sentence and what
    // stands before it is left open.
    QVERIFY2(failure.text.endsWith(reason + QStringLiteral("\n\nFile not restored.")), qPrintable(failure.text));
    QCOMPARE(failure.icon, QMessageBox::Critical);
    QCOMPARE(readFileOrFail(m_pix), m_original);
    // Reading a linked backup goes through to `elsewhere`, so this checks that the link's target
    // was not written to. The next check makes sure that the link was not replaced by a plain
    // file.
    QCOMPARE(readFileOrFail(backup), kept);
    QCOMPARE(QFileInfo(backup).isSymLink(), linkedBackup);
}

void TestImportDialog::foreignColoursAreMatchedOnRequest_data()
{
    QTest::addColumn<bool>("trueColour");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("written");
    // The meaning of No depends on the picture. True colour has no indices to fall back on, so No
    // ends the import, while a picture with a palette can go in by its own indices and only Cancel
    // stops it.
    QTest::newRow("true colour, Yes imports the match") << true << int(QMessageBox::Yes) << true;
    QTest::newRow("true colour, No writes nothing") << true << int(QMessageBox::No) << false;
    QTest::newRow("own palette, No keeps its indices") << false << int(QMessageBox::No) << true;
    QTest::newRow("own palette, Cancel writes nothing") << false << int(QMessageBox::Cancel) << false;
}

// A picture in the game's colours but stored without its palette (or with
// another one) comes back as the same indices when matched.
void TestImportDialog::foreignColoursAreMatchedOnRequest()
{
    QFETCH(bool, trueColour);
    QFETCH(int, answer);
    QFETCH(bool, written);
    const QByteArray table = loadGamePalette(m_f->gameDir(), PaletteKind::Default).colourTable();
    const IndexedImage wanted = patternImage(13, 7, 9);
    QImage picture = toQImage(wanted, table);
    if (trueColour) {
        picture = picture.convertToFormat(QImage::Format_RGB888);
    } else {
        QList<QRgb> shifted = picture.colorTable();
        // Turns red r into 255 - r, so 200 becomes 55. Since 255 is odd no value maps to itself:
        // each palette entry changes its colour while the pixels keep their indices.
        for (QRgb& colour : shifted)
            colour = qRgb(255 - qRed(colour), qGreen(colour), qBlue(colour));
        picture.setColorTable(shifted);
    }
    QVERIFY(picture.save(m_bmps->filePath(QStringLiteral("FOREIGN.BMP")), "BMP"));

    SeenMessage question;
    SeenMessage result;
    runImport([&](QWidget* window) {
        chooseInCombo(window->findChild<QComboBox*>(QStringLiteral("Combo1")), 1);
        clickListed(window->findChild<FileList*>(QStringLiteral("File1")), QStringLiteral("FOREIGN.BMP"));
        // The second answer is queued even for the rows that should end without another box. There
        // it finds nothing to answer, and result.shown stays false.
        answerNextMessage(QMessageBox::StandardButton(answer), &question, [&] { answerNextMessage(QMessageBox::Ok, &result); });
        clickButton(window, "ImportButton");
    });
    // 13 x 7 gives 91 pixels, and each of them has a colour taken from the game's palette, so none
    // needs approximating.
    const char* expectedQuestion = trueColour ? "91 pixels matched exactly, 0 approximated." : "The picture's palette is not the game's.";
    QVERIFY2(question.text.contains(QLatin1String(expectedQuestion)), qPrintable(question.text));
    QList<PixFrame> expected = frames();
    if (written)
        expected[1].image = wanted; // the own-palette file's indices are the wanted ones too
    QCOMPARE(readFileOrFail(m_pix), written ? encodePix(expected) : m_original);
    // A written frame is reported; a declined one is not, not even by an empty box.
    QCOMPARE(result.shown, written);
}

using FileChange = std::function<QByteArray(const QByteArray&)>;

void TestImportDialog::fileChangedWhileAskingIsReadAgain_data()
{
    QTest::addColumn<FileChange>("change");
    QTest::addColumn<bool>("written");
    // Inserting at 0 moves the frame the user chose from index 1 to index 2 while the question is
    // open.
    const FileChange inFront = [](const QByteArray& pix) {
        const Result<QByteArray> added = addFrame(pix, patternFrame("NEW.PIX", 4, 2, 5), 0);
        // A failed edit gives empty bytes, which the test rejects before it opens the import
        // window.
        return added ? added.value() : QByteArray();
    };
    // Gives the chosen frame 10 x 10 pixels, so the 13 x 7 picture no longer fits it.
    const FileChange resized = [](const QByteArray& pix) {
        const Result<QByteArray> replaced = replaceFrame(pix, 1, patternImage(10, 10, 3));
        return replaced ? replaced.value() : QByteArray();
    };
    QTest::newRow("a frame put in front: the picture goes into its frame, now one further") << inFront << true;
    QTest::newRow("its frame resized: judged again, and refused for its size") << resized << false;
}

// Another program changes the file while the window asks about the
// picture's colours: what is written follows the file as it is then.
void TestImportDialog::fileChangedWhileAskingIsReadAgain()
{
    QFETCH(FileChange, change);
    QFETCH(bool, written);
    const QByteArray table = loadGamePalette(m_f->gameDir(), PaletteKind::Default).colourTable();
    const IndexedImage wanted = patternImage(13, 7, 9);
    QVERIFY(toQImage(wanted, table).convertToFormat(QImage::Format_RGB888).save(m_bmps->filePath(QStringLiteral("FOREIGN.BMP")), "BMP"));
    const QByteArray changed = change(m_original);
    QVERIFY(!changed.isEmpty());

    SeenMessage question;
    SeenMessage result;
    runImport([&](QWidget* window) {
        chooseInCombo(window->findChild<QComboBox*>(QStringLiteral("Combo1")), 1);
        clickListed(window->findChild<FileList*>(QStringLiteral("File1")), QStringLiteral("FOREIGN.BMP"));
        // The file is overwritten from the callback of the colour question. By then the window has
        // already looked at the old file but has not written the new one, which is the moment this
        // test is about.
        answerNextMessage(QMessageBox::Yes, &question, [&] {
            writeFileOrFail(m_pix, changed);
            answerNextMessage(QMessageBox::Ok, &result);
        });
        clickButton(window, "ImportButton");
    });
    QVERIFY2(question.text.contains(QLatin1String("matched")), qPrintable(question.text));
    QVERIFY(result.shown);
    if (!written) {
        QCOMPARE(result.icon, QMessageBox::Critical);
        QVERIFY2(result.text.contains(QLatin1String("13 x 7")) && result.text.contains(QLatin1String("10 x 10")), qPrintable(result.text));
        // The other program's version stays as it is, and no backup is made.
        QCOMPARE(readFileOrFail(m_pix), changed);
        QVERIFY(!QFile::exists(m_f->pixelmap() + QStringLiteral("ROADS.BAK")));
        return;
    }
    QVERIFY2(result.text.startsWith(QLatin1String("Frame successfully imported.")), qPrintable(result.text));
    QList<PixFrame> expected = frames();
    expected[1].image = wanted;
    // Put in front only after the picture was set at index 1, so the expected file has the picture
    // at index 2.
    expected.prepend(patternFrame("NEW.PIX", 4, 2, 5));
    QCOMPARE(readFileOrFail(m_pix), encodePix(expected));
    // The backup is what the import replaced, so it is the file as the other program left it and
    // not m_original.
    QCOMPARE(readFileOrFail(m_f->pixelmap() + QStringLiteral("ROADS.BAK")), changed);
}

QTEST_MAIN(TestImportDialog)
#include "tst_importdialog.moc"
