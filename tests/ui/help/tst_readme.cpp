/*
 * Exercises the read-me window, which takes a directory path ending in a slash and shows the
 * README.TXT found there. Small files in temporary directories test how line ends are treated,
 * what happens without a file and that keys change nothing. One test goes through the main window
 * and rewrites the file between two openings, and the last checks the guide that comes with the
 * program. Text is compared as text(), which keeps CR LF, and also as the lines the box really
 * holds.
 */
#include "MainWindowFixture.h"
#include "ModalScript.h"

#include "ui/help/ReadmeDialog.h"
#include "ui/common/Twips.h"
#include "support/Fixtures.h"

#include <QClipboard>
#include <QDir>
#include <QFontInfo>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

using namespace quill;
using namespace quill::test;

namespace {

// The box belongs to the form and goes with it. Null when there is no such child; the const result
// serves tests that only read.
const ReadmeText* docOf(const ReadmeDialog& form)
{
    return form.findChild<ReadmeText*>(QStringLiteral("Doc"));
}

// Numbered from 1 and each closed by CR LF, so the dialog has no line end to add. A large count
// gives the box something to scroll.
QByteArray manyLines(int count)
{
    QByteArray text;
    for (int i = 1; i <= count; ++i)
        text += "Line " + QByteArray::number(i) + " of the read-me.\r\n";
    return text;
}

// Everything a key press might disturb, compared in one go by the defaulted operator. The -1
// defaults are values that a real cursor position never takes.
struct DocState {
    QString text;
    int cursor = -1;
    int scrolled = -1;
    bool operator==(const DocState&) const = default;
};

DocState stateOf(const ReadmeText* doc)
{
    // Takes the text as displayed, whereas text() gives the string held with its CR LF line ends;
    // keysAreDiscarded() checks both.
    return {doc->toPlainText(), doc->textCursor().position(), doc->verticalScrollBar()->value()};
}

} // namespace

class TestReadme : public QObject {
    Q_OBJECT

private slots:
    void lineEnds_data();
    void lineEnds();
    void missingReadmeIsSaid();
    void readAfreshAtEveryOpening();
    void keysAreDiscarded_data();
    void keysAreDiscarded();
    void look();
    void theProgramsOwnReadme();
};

void TestReadme::lineEnds_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("held");

    QTest::newRow("last line ends with CR LF: nothing more") << QByteArray("one\r\ntwo\r\n") << "one\r\ntwo\r\n";
    QTest::newRow("last line without its ending gets one") << QByteArray("one\r\ntwo") << "one\r\ntwo\r\n";
    QTest::newRow("a lone CR ends a line") << QByteArray("one\rtwo\r\n") << "one\r\ntwo\r\n";
    // Only one CR LF is held here, so the box must show two lines, the second empty, and not
    // three.
    QTest::newRow("a lone LF stays inside its line") << QByteArray("one\ntwo\r\n") << "one\ntwo\r\n";
    // The first CR LF ends "a", the second an empty line, the lone CR another empty line, and "b"
    // gets the ending it lacks: four in all.
    QTest::newRow("empty lines kept") << QByteArray("a\r\n\r\n\rb") << "a\r\n\r\n\r\nb\r\n";
    QTest::newRow("an empty file is one empty line") << QByteArray() << "\r\n";
}

void TestReadme::lineEnds()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, held);
    QTemporaryDir appDir;
    writeFileOrFail(appDir.filePath(QStringLiteral("README.TXT")), file);
    // The form is not shown in this test, so the text must be in place once the constructor
    // returns.
    const ReadmeDialog form(appDir.path() + QLatin1Char('/'));
    const ReadmeText* doc = docOf(form);
    QVERIFY(doc);
    QCOMPARE(doc->text(), held);
    // The box shows one line per CR LF, and an empty one after the last.
    QCOMPARE(doc->document()->blockCount(), held.count(QStringLiteral("\r\n")) + 1);
    QCOMPARE(doc->document()->lastBlock().text(), QString());
    // Every character shows as a glyph of some face: none is the empty box
    // (glyph 0) drawn for one the faces lack.
    for (QTextBlock block = doc->document()->firstBlock(); block.isValid(); block = block.next()) {
        // A layout of its own yields glyphs without showing the window. The line has to be created
        // between beginLayout() and endLayout(), or there would be no glyph runs to look at.
        QTextLayout line(block.text(), doc->font());
        line.beginLayout();
        line.createLine();
        line.endLayout();
        for (const QGlyphRun& run : line.glyphRuns())
            QVERIFY2(!run.glyphIndexes().contains(0), qPrintable(block.text()));
    }
}

void TestReadme::missingReadmeIsSaid()
{
    QTemporaryDir appDir;
    // The directory is left empty, so reading fails and the box must hold a message naming the
    // file instead.
    const ReadmeDialog form(appDir.path() + QLatin1Char('/'));
    const QString text = docOf(form)->text();
    QVERIFY2(text.startsWith(QLatin1String("The read-me could not be shown.\r\n")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("README.TXT")), qPrintable(text));
}

void TestReadme::readAfreshAtEveryOpening()
{
    MainWindowFixture f;
    f.open();
    const QString path = f.appDir() + QStringLiteral("README.TXT");
    QStringList seen;
    const Step readAndClose = [&](QWidget* readme) {
        seen << readme->findChild<ReadmeText*>(QStringLiteral("Doc"))->text();
        clickButtonIn(readme, "Command1");
    };
    // Must be on disk before the click below, which returns only when both read-me windows and
    // Options are closed.
    writeFileOrFail(path, "first");
    ModalScript script({[&](QWidget* options) {
                            clickButtonIn(options, "Command4");
                            // Written between the two openings while Options stays open; text kept
                            // from the first opening would show up as "first" twice.
                            writeFileOrFail(path, "second\r\n");
                            clickButtonIn(options, "Command4");
                            clickButtonIn(options, "CancelButton");
                        },
                        readAndClose, readAndClose});
    QTest::mouseClick(f.child<QPushButton>("OptionsButton"), Qt::LeftButton);
    QCOMPARE(script.transcript, (QStringList{"window: Options", "window: ReadmeForm", "window: ReadmeForm"}));
    // "first" was written without a line end and gains one, while "second" already had its own.
    QCOMPARE(seen, (QStringList{"first\r\n", "second\r\n"}));
}

void TestReadme::keysAreDiscarded_data()
{
    // A QKeySequence holds at most four key combinations, so the keys are spread over several
    // rows.
    QTest::addColumn<QKeySequence>("keys");
    QTest::newRow("typing") << QKeySequence(QStringLiteral("X, Y, Space"));
    QTest::newRow("pasting") << QKeySequence(QStringLiteral("Ctrl+V, Shift+Ins"));
    QTest::newRow("arrows") << QKeySequence(QStringLiteral("Down, Down, Right, Ctrl+End"));
    QTest::newRow("page keys") << QKeySequence(QStringLiteral("PgDown, PgDown, End"));
    QTest::newRow("editing keys") << QKeySequence(QStringLiteral("Backspace, Del, Return, Tab"));
    QTest::newRow("cutting and selecting") << QKeySequence(QStringLiteral("Ctrl+A, Ctrl+X, Shift+Down"));
}

void TestReadme::keysAreDiscarded()
{
    QFETCH(QKeySequence, keys);
    QTemporaryDir appDir;
    writeFileOrFail(appDir.filePath(QStringLiteral("README.TXT")), manyLines(200));
    ReadmeDialog form(appDir.path() + QLatin1Char('/'));
    form.show();
    // Looked up directly because docOf() returns a const pointer, and sending keys and focus needs
    // a mutable widget.
    auto* doc = form.findChild<ReadmeText*>(QStringLiteral("Doc"));
    doc->setFocus();
    // With an empty clipboard the pasting row would pass even if the paste got through.
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    // Taken after the focus change, so that only the keys can account for a difference.
    const DocState before = stateOf(doc);
    const QString held = doc->text();

    for (int i = 0; i < keys.count(); ++i)
        QTest::keyClick(doc, keys[i].key(), keys[i].keyboardModifiers());

    // Covers the arrow and page keys as well: they may neither move the cursor nor scroll.
    QCOMPARE(stateOf(doc), before);
    QCOMPARE(doc->text(), held);
    // A selection leaves the text as it is, so it is checked separately.
    QVERIFY(!doc->textCursor().hasSelection());
    // The scroll bar still moves the text.
    doc->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // Needs more text than fits in the box, which the 200 lines provide.
    QVERIFY(doc->verticalScrollBar()->value() > before.scrolled);
}

void TestReadme::look()
{
    QTemporaryDir appDir;
    ReadmeDialog form(appDir.path() + QLatin1Char('/'));
    QCOMPARE(form.windowTitle(), QStringLiteral("ReadMe!"));
    QCOMPARE(form.size(), QSize(px(7590), px(4950)));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QVERIFY(!(form.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)));
    const ReadmeText* doc = docOf(form);
    // The box fills the form from its top left corner and leaves a strip below it for the button.
    QCOMPARE(doc->geometry(), QRect(0, 0, px(7575), px(4335)));
    QCOMPARE(doc->palette().color(QPalette::Base), QColor(0, 0, 128));
    QCOMPARE(doc->palette().color(QPalette::Text), QColor(224, 224, 224));
    // This is the face asked for, which need not be installed; QFontInfo below reports on the one
    // really used.
    QCOMPARE(doc->font().families().value(0), QStringLiteral("Fixedsys"));
    QCOMPARE(doc->font().pointSize(), 9);
    QVERIFY(QFontInfo(doc->font()).fixedPitch()); // whichever face stood in
    QCOMPARE(doc->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(doc->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // Keys therefore have to be dropped by other means than disabling the box, which would shut
    // out the mouse too.
    QVERIFY(doc->isEnabled()); // the mouse works in it
    auto* close = form.findChild<QPushButton*>(QStringLiteral("Command1"));
    QCOMPARE(close->text(), QStringLiteral("&Close"));
    QVERIFY(close->geometry().top() > doc->geometry().bottom());
    // In a form 506 pixels wide, 506 * 3 / 4 is 379, so the right edge must lie from 380 to 505.
    QVERIFY(close->geometry().right() > form.width() * 3 / 4 && close->geometry().right() < form.width());
    QVERIFY(close->geometry().bottom() < form.height());
}

// The guide shipped with the program: CR LF throughout, short, beside the
// program once built, and shown as written.
void TestReadme::theProgramsOwnReadme()
{
    // Both QUILLMARK_ macros must expand to string literals, as QStringLiteral and the joining
    // with "/README.TXT" require.
    const QByteArray source = readFileOrFail(QStringLiteral(QUILLMARK_SOURCE_README));
    QVERIFY(!source.isEmpty());
    QVERIFY(source.endsWith("\r\n"));
    // Equal counts here and in the next check mean that each CR and LF is part of a pair.
    // "a\r\nb\n" would fail with one pair but two LFs.
    QCOMPARE(source.count("\r\n"), source.count('\n'));
    QCOMPARE(source.count("\r\n"), source.count('\r'));
    QVERIFY(source.count("\r\n") < 120);
    // Compares byte for byte, so the program directory must already hold its copy when the test
    // runs.
    QCOMPARE(readFileOrFail(QStringLiteral(QUILLMARK_PROGRAM_DIR "/README.TXT")), source);

    ReadmeDialog form(QStringLiteral(QUILLMARK_PROGRAM_DIR "/"));
    // Shown first so that the viewport has its real width, without the scroll bar, when the lines
    // are measured below.
    form.show();
    const ReadmeText* doc = docOf(form);
    // Nothing is added to the text, because the guide was found above to end with CR LF.
    QCOMPARE(doc->text(), QString::fromLocal8Bit(source));
    // Every line fits the box's width with the face found, so none wraps.
    for (const QByteArray& line : source.split('\n'))
        QVERIFY2(doc->fontMetrics().horizontalAdvance(QString::fromLatin1(line.trimmed())) < doc->viewport()->width() - 8,
                 line.constData());
}

QTEST_MAIN(TestReadme)
#include "tst_readme.moc"
