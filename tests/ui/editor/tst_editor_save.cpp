#include "EditorFixture.h"

#include "ui/editor/EditorWidgets.h"
#include "ui/editor/ImageOps.h"
#include "core/pix/IndexedImage.h"
#include "core/pix/PixLayout.h"
#include "core/pix/PixWriter.h"
#include "support/Fixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using namespace quill::test;

namespace {

const QString kSure = QStringLiteral(
    "This will save your image and replace the original (A backup of the original will be made).\n\nAre you sure?");
const QString kSaved = QStringLiteral("Image Saved...\n\nDo you want to close the Editor?");
const QString kSaveChanges = QStringLiteral("Save Changes?");
const QString kNotice = QStringLiteral("This Editor is still under construction.  Future versions will have more of the "
                                       "options enabled and working.\n\nPlease ignore all of the bugs that you will "
                                       "find in this editor!");

using Button = QMessageBox::StandardButton;

// A PIX file of three frames in a folder of its own; the editor works on one.
class PixFile {
public:
    PixFile()
    {
        m_frames = {patternFrame("FIRST.PIX", 8, 4, 0), patternFrame("A MUCH LONGER SECOND NAME.PIX", 13, 7, 1),
                    patternFrame("THIRD.PIX", 5, 3, 2)};
        write();
    }
    explicit PixFile(const QList<PixFrame>& frames) : m_frames(frames) { write(); }

    QString path() const { return m_dir.filePath(QStringLiteral("TEST.PIX")); }
    QString backup() const { return m_dir.filePath(QStringLiteral("TEST.BAK")); }
    QByteArray bytes() const { return readFileOrFail(path()); }
    const QByteArray& original() const { return m_original; }
    const IndexedImage& frame(int n) const { return m_frames[n].image; }
    FrameLocation location(int n) const { return indexFrames(m_original).frames.value(n); }

    EditorContext context(int n, const QByteArray& table = distinctColourTable(), int frameNumber = -1,
                          int gamma = 0) const
    {
        return contextFor(frame(n), table, path(), frameNumber < 0 ? n : frameNumber,
                          QString::fromLatin1(m_frames[n].name), gamma);
    }

    // The file as it should be with frame n's pixels replaced.
    QByteArray withPixels(int n, const QByteArray& pixels) const { return replacedPixels(m_original, n, pixels); }

    // What another program does: the file written anew and renamed into place.
    void replaceOnDisk(const QList<PixFrame>& frames) const
    {
        const QString fresh = path() + QStringLiteral(".new");
        writeFileOrFail(fresh, encodePix(frames));
        QVERIFY(QFile::remove(path()));
        QVERIFY(QFile::rename(fresh, path()));
    }

    static QByteArray replacedPixels(QByteArray file, int n, const QByteArray& pixels)
    {
        file.replace(indexFrames(file).frames.value(n).pixelOffset, pixels.size(), pixels);
        return file;
    }

private:
    void write()
    {
        m_original = encodePix(m_frames);
        writeFileOrFail(path(), m_original);
    }

    QTemporaryDir m_dir;
    QList<PixFrame> m_frames;
    QByteArray m_original;
};

// The first and last offsets where two files differ, or (-1, -1).
QPair<qsizetype, qsizetype> differingRange(const QByteArray& a, const QByteArray& b)
{
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] != b[i]) {
            first = first < 0 ? i : first;
            last = i;
        }
    }
    return {first, last};
}

// Entries that the gamma makes equal on screen: 30 and 40 are both white
// from gamma 15 on, as is 255; entry 200 has entry 3's colour at every gamma.
QByteArray lookalikeTable()
{
    QByteArray table = distinctColourTable();
    table.replace(4 * 30, 4, QByteArray("\xF0\xF0\xF0\x00", 4));
    table.replace(4 * 40, 4, QByteArray("\xFA\xFA\xFA\x00", 4));
    table.replace(4 * 200, 4, table.mid(4 * 3, 4));
    return table;
}

// A frame made of the look-alike entries and a few others.
IndexedImage lookalikeFrame()
{
    IndexedImage image = blankIndices(16, 8, 40);
    const char others[] = {30, 3, char(200), char(255), 0, 9};
    for (int i = 0; i < image.width * image.height; i += 3)
        image.pixels[i] = others[(i / 3) % 6];
    return image;
}

void saveWithCtrlS(QWidget* window)
{
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
}

enum class CloseBy { CloseItem, TitleBar, SaveThenCloseItem };

} // namespace

Q_DECLARE_METATYPE(CloseBy)

class TestEditorSave : public QObject {
    Q_OBJECT

private slots:
    void saveChangesOnlyTheFramePixels_data()
    {
        QTest::addColumn<int>("frame");
        QTest::newRow("first frame") << 0;
        QTest::newRow("later frame with a long name") << 1;
        QTest::newRow("last frame") << 2;
    }
    void saveChangesOnlyTheFramePixels()
    {
        QFETCH(int, frame);
        const PixFile pix;
        EditorHarness editor(pix.context(frame));
        auto* strip = editor.child<PaletteStrip>("Picture2");
        QTest::mouseClick(strip, Qt::RightButton, {}, strip->contentsRect().topLeft() + QPoint(15, 15)); // entry 9
        editor.click(QPoint(2, 1));                   // entry 0, black
        editor.click(QPoint(4, 2), Qt::RightButton); // entry 9
        ModalAnswerer answers;
        answers.box(Button::Yes).box(Button::No);
        saveWithCtrlS(&editor.window());

        QCOMPARE(answers.texts(), (QStringList{kSure, kSaved}));
        QCOMPARE(answers.seen()[0].icon, QMessageBox::Question);
        QCOMPARE(answers.seen()[1].icon, QMessageBox::Question);
        QVERIFY(editor.window().isVisible());
        QVERIFY(!editor.window().imageChanged());
        QByteArray pixels = pix.frame(frame).pixels;
        const int width = pix.frame(frame).width;
        pixels[1 * width + 2] = 0;
        pixels[2 * width + 4] = 9;
        const QByteArray after = pix.bytes();
        QCOMPARE(after.size(), pix.original().size());
        QCOMPARE(after, pix.withPixels(frame, pixels));
        const auto [first, last] = differingRange(pix.original(), after);
        QVERIFY(first >= pix.location(frame).pixelOffset);
        QVERIFY(last < pix.location(frame).pixelOffset + pix.location(frame).pixelCount());
        QCOMPARE(readFileOrFail(pix.backup()), pix.original());
    }

    void untouchedPixelsKeepTheirEntriesAtEveryGamma_data()
    {
        QTest::addColumn<int>("gamma");
        QTest::addColumn<bool>("stroke");
        QTest::newRow("gamma 0, untouched") << 0 << false;
        QTest::newRow("gamma 25, untouched") << 25 << false;
        QTest::newRow("gamma 50, untouched") << 50 << false;
        QTest::newRow("gamma 50, one stroke in an entry that looks like its neighbours") << 50 << true;
    }
    void untouchedPixelsKeepTheirEntriesAtEveryGamma()
    {
        QFETCH(int, gamma);
        QFETCH(bool, stroke);
        const QByteArray table = lookalikeTable();
        const PixFile pix({patternFrame("BEFORE.PIX", 5, 3, 1), {"SHINY.PIX", lookalikeFrame()}});
        EditorHarness editor(pix.context(1, table, -1, gamma));
        QByteArray expected = pix.frame(1).pixels;
        if (stroke) {
            auto* strip = editor.child<PaletteStrip>("Picture2");
            QTest::mouseClick(strip, Qt::LeftButton, {}, strip->contentsRect().topLeft() + QPoint(35, 65)); // entry 30
            QCOMPARE(editor.window().leftIndex(), quint8(30));
            editor.stroke({QPoint(1, 2), QPoint(7, 2)});
            for (int x = 1; x <= 7; ++x)
                expected[2 * 16 + x] = 30;
            // On screen the stroke cannot be told from the entries around it.
            QCOMPARE(editor.canvasPicture().pixel(2, 2), editor.canvasPicture().pixel(2, 3));
        }
        ModalAnswerer answers;
        answers.box(Button::Yes).box(Button::No);
        QVERIFY(editor.chooseMenuItem("FileMenu", "SaveItem"));
        QCOMPARE(answers.texts(), (QStringList{kSure, kSaved}));
        QCOMPARE(pix.bytes(), pix.withPixels(1, expected));
        if (!stroke)
            QCOMPARE(pix.bytes(), pix.original());
    }

    void invertThenSaveWritesWhatTheScreenShowed_data()
    {
        QTest::addColumn<int>("gamma");
        QTest::newRow("gamma 0") << 0;
        QTest::newRow("gamma 25") << 25;
    }
    void invertThenSaveWritesWhatTheScreenShowed()
    {
        QFETCH(int, gamma);
        const QByteArray table = lookalikeTable();
        const PixFile pix({{"ONLY.PIX", lookalikeFrame()}});
        EditorHarness editor(pix.context(0, table, -1, gamma));
        editor.chooseZoom(2);
        QVERIFY(editor.chooseMenuItem("ImageMenu", "InvertColItem"));
        const QImage shown = editor.canvasPicture();
        ModalAnswerer answers;
        answers.box(Button::Yes).box(Button::No);
        QVERIFY(editor.chooseMenuItem("FileMenu", "SaveItem"));
        QCOMPARE(answers.texts(), (QStringList{kSure, kSaved}));
        const QByteArray saved = pix.bytes();
        const FrameLocation frame = indexFrames(saved).frames.value(0);
        const IndexedImage written = readFramePixels(saved, frame);
        QCOMPARE(written.pixels, editor.window().swapImage().pixels);
        QCOMPARE(expectedView(written, table, 2, gamma), shown);
        // Black became white (255), the only exact inverse the palette has here.
        QCOMPARE(written.at(12, 0), quint8(255));
        QCOMPARE(pix.frame(0).at(12, 0), quint8(0));
    }

    void saveAfterAnotherProgramChangedTheFile_data()
    {
        QTest::addColumn<bool>("reorder");
        QTest::newRow("frames reordered: another frame of the same size is refused") << true;
        QTest::newRow("another frame resized: the frame kept its name and size") << false;
    }
    void saveAfterAnotherProgramChangedTheFile()
    {
        QFETCH(bool, reorder);
        const PixFrame first = patternFrame("FIRST.PIX", 8, 4, 0);
        const PixFrame second = patternFrame("SECOND.PIX", 8, 4, 1);
        const PixFrame third = patternFrame("THIRD.PIX", 5, 3, 2);
        const PixFile pix({first, second, third});
        EditorHarness editor(pix.context(1));
        editor.click(QPoint(3, 2)); // black, entry 0
        if (reorder)
            pix.replaceOnDisk({second, first, third});
        else
            pix.replaceOnDisk({patternFrame("FIRST.PIX", 6, 2, 4), second, third});
        const QByteArray changed = pix.bytes();

        ModalAnswerer answers;
        answers.box(Button::Yes).box(reorder ? Button::Ok : Button::No);
        saveWithCtrlS(&editor.window());
        QVERIFY(answers.allUsed());
        QVERIFY(answers.unexpected().isEmpty());
        QByteArray pixels = second.image.pixels;
        pixels[2 * 8 + 3] = 0;
        if (reorder) {
            QCOMPARE(answers.seen()[1].icon, QMessageBox::Critical);
            QCOMPARE(answers.seen()[1].text,
                     QStringLiteral("The image was not saved to SECOND.PIX; the PIX file is as it was.\n\n"
                                    "The PIX file was changed by another program since the editor opened it, and "
                                    "frame 1 is no longer \"SECOND.PIX\" (8 x 4)."));
            QCOMPARE(pix.bytes(), changed);
            QVERIFY(!QFile::exists(pix.backup()));
            QVERIFY(editor.window().imageChanged());
        } else {
            QCOMPARE(answers.texts(), (QStringList{kSure, kSaved}));
            QCOMPARE(pix.bytes(), PixFile::replacedPixels(changed, 1, pixels));
        }
    }

    void declinedSaveLeavesTheFile()
    {
        const PixFile pix;
        EditorHarness editor(pix.context(1));
        editor.click(QPoint(3, 3));
        ModalAnswerer answers;
        answers.box(Button::No);
        saveWithCtrlS(&editor.window());
        QCOMPARE(answers.texts(), QStringList{kSure});
        QCOMPARE(pix.bytes(), pix.original());
        QVERIFY(!QFile::exists(pix.backup()));
        QVERIFY(editor.window().imageChanged());
    }

    void frameThatNoLongerFitsIsRefused_data()
    {
        QTest::addColumn<int>("frameNumber");
        QTest::newRow("frame of another size") << 2;
        QTest::newRow("frame beyond the file") << 7;
    }
    void frameThatNoLongerFitsIsRefused()
    {
        QFETCH(int, frameNumber);
        const PixFile pix;
        EditorHarness editor(pix.context(1, distinctColourTable(), frameNumber));
        editor.click(QPoint(3, 3));
        ModalAnswerer answers;
        answers.box(Button::Yes).box(Button::Ok);
        saveWithCtrlS(&editor.window());
        QCOMPARE(answers.seen().size(), 2);
        QCOMPARE(answers.seen()[1].icon, QMessageBox::Critical);
        QVERIFY2(answers.seen()[1].text.startsWith(QStringLiteral("The image was not saved")),
                 qPrintable(answers.seen()[1].text));
        QVERIFY(answers.unexpected().isEmpty());
        QCOMPARE(pix.bytes(), pix.original());
        QVERIFY(!QFile::exists(pix.backup()));
        QVERIFY(editor.window().imageChanged());
    }

    void restoreAfterSaveBringsBackTheOpeningPicture()
    {
        const PixFile pix;
        const EditorContext context = pix.context(1);
        EditorHarness editor(context);
        editor.stroke({QPoint(0, 0), QPoint(12, 6)});
        ModalAnswerer answers;
        answers.box(Button::Yes).box(Button::No).box(Button::Yes);
        saveWithCtrlS(&editor.window());
        QVERIFY(pix.bytes() != pix.original());
        QVERIFY(editor.chooseMenuItem("ImageMenu", "RestoreItem"));
        QCOMPARE(answers.seen().size(), 3);
        QCOMPARE(editor.window().swapImage().pixels, context.frame.pixels);
        QVERIFY(editor.window().imageChanged());
    }

    void closingFlows_data()
    {
        QTest::addColumn<CloseBy>("how");
        QTest::addColumn<bool>("paint");
        QTest::addColumn<QList<Button>>("answers"); // after the opening notice
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<bool>("saved");
        QTest::newRow("unchanged: nothing asked") << CloseBy::CloseItem << false << QList<Button>{} << QStringList{} << false;
        QTest::newRow("changed, No: closes unsaved")
            << CloseBy::CloseItem << true << QList<Button>{Button::No} << QStringList{kSaveChanges} << false;
        QTest::newRow("changed, title bar, No") << CloseBy::TitleBar << true << QList<Button>{Button::No}
                                                << QStringList{kSaveChanges} << false;
        QTest::newRow("changed, Yes, Yes: saved and closed, whatever the last answer")
            << CloseBy::CloseItem << true << QList<Button>{Button::Yes, Button::Yes, Button::No}
            << QStringList{kSaveChanges, kSure, kSaved} << true;
        QTest::newRow("changed, Yes, then No to Are you sure: closes unsaved")
            << CloseBy::TitleBar << true << QList<Button>{Button::Yes, Button::No} << QStringList{kSaveChanges, kSure}
            << false;
        QTest::newRow("saved from the menu, Yes to close: no further question")
            << CloseBy::SaveThenCloseItem << true << QList<Button>{Button::Yes, Button::Yes} << QStringList{kSure, kSaved}
            << true;
    }
    void closingFlows()
    {
        QFETCH(CloseBy, how);
        QFETCH(bool, paint);
        QFETCH(QList<Button>, answers);
        QFETCH(QStringList, asked);
        QFETCH(bool, saved);
        const PixFile pix;
        ModalAnswerer boxes;
        boxes.box(Button::Ok);
        for (const Button answer : answers)
            boxes.box(answer);
        bool triggered = false;
        const EditorRun run = runEditor(pix.context(1), [&](EditorWindow& editor) {
            if (paint)
                clickCanvas(&editor, QPoint(2, 2));
            if (how == CloseBy::TitleBar) {
                editor.close();
                triggered = true;
            } else if (how == CloseBy::SaveThenCloseItem)
                triggered = chooseMenuItem(&editor, "FileMenu", "SaveItem");
            else
                triggered = chooseMenuItem(&editor, "FileMenu", "CloseItem");
        });
        QVERIFY(triggered);
        QVERIFY(!run.forced);
        QVERIFY(run.shown);
        QCOMPARE(boxes.texts(), QStringList{kNotice} + asked);
        QVERIFY2(boxes.unexpected().isEmpty(), qPrintable(boxes.unexpected().join('|')));
        QByteArray pixels = pix.frame(1).pixels;
        pixels[2 * 13 + 2] = 0;
        QCOMPARE(pix.bytes(), saved ? pix.withPixels(1, pixels) : pix.original());
    }

    void cancelOrAFailedSaveKeepsTheEditorOpen_data()
    {
        QTest::addColumn<int>("frameNumber");
        QTest::addColumn<QList<Button>>("firstClose");
        QTest::newRow("Cancel") << 1 << QList<Button>{Button::Cancel};
        QTest::newRow("Yes, Yes, the frame no longer fits") << 2 << QList<Button>{Button::Yes, Button::Yes, Button::Ok};
    }
    void cancelOrAFailedSaveKeepsTheEditorOpen()
    {
        QFETCH(int, frameNumber);
        QFETCH(QList<Button>, firstClose);
        const PixFile pix;
        ModalAnswerer boxes;
        boxes.box(Button::Ok);
        for (const Button answer : firstClose)
            boxes.box(answer);
        boxes.box(Button::No);
        bool openAfterFirst = false;
        const EditorRun run = runEditor(pix.context(1, distinctColourTable(), frameNumber), [&](EditorWindow& editor) {
            clickCanvas(&editor, QPoint(2, 2));
            const QByteArray painted = editor.swapImage().pixels;
            chooseMenuItem(&editor, "FileMenu", "CloseItem");
            openAfterFirst = editor.isVisible() && editor.imageChanged() && editor.swapImage().pixels == painted;
            chooseMenuItem(&editor, "FileMenu", "CloseItem");
        });
        QVERIFY(!run.forced);
        QVERIFY(openAfterFirst);
        QVERIFY(boxes.allUsed());
        QCOMPARE(boxes.texts().first(), kNotice);
        QCOMPARE(boxes.texts().count(kSaveChanges), 2);
        QCOMPARE(pix.bytes(), pix.original());
    }

    void savingALargeFrameTakesAMoment()
    {
        const PixFile pix({patternFrame("BIG.PIX", 1024, 1024, 3)});
        EditorHarness editor(pix.context(0));
        editor.click(QPoint(1000, 5)); // black: entry 0
        ModalAnswerer answers;
        answers.box(Button::Yes).box(Button::No);
        saveWithCtrlS(&editor.window());
        QCOMPARE(answers.texts(), (QStringList{kSure, kSaved}));
        const qint64 took = answers.seen()[1].shownAt - answers.seen()[0].answeredAt;
        qInfo("saving a 1024 x 1024 frame took %lld ms", took);
        QByteArray pixels = pix.frame(0).pixels;
        pixels[5 * 1024 + 1000] = 0;
        QCOMPARE(pix.bytes(), pix.withPixels(0, pixels));
    }
};

QTEST_MAIN(TestEditorSave)
#include "tst_editor_save.moc"
