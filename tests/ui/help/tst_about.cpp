/*
 * Exercises the About window both inside the running program and by itself. Two tests open a real
 * main window and answer the windows that follow with scripted steps, then compare the recorded
 * order of windows and the labels read on the way. The other two build the dialog or its picture
 * directly and measure them in pixels. Steps must be in place before the click or close that opens
 * a window, since they run while that call is still in progress.
 */
#include "MainWindowFixture.h"
#include "ModalScript.h"

#include "ui/help/AboutDialog.h"
#include "ui/common/Twips.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTest>

using namespace quill;
using namespace quill::test;

namespace {

// Searches nested children too, so labels inside Picture2 are found. The result is null when no
// label has that name, and callers use it unchecked, so a renamed control must be renamed here as
// well.
QLabel* label(QWidget* window, const char* name)
{
    return window->findChild<QLabel*>(QLatin1String(name));
}

// Maps to the window's coordinates, because controls inside Picture2 have positions relative to
// Picture2 and could not be compared with the others.
QRect placeOf(QWidget* window, const char* name)
{
    QWidget* control = window->findChild<QWidget*>(QLatin1String(name));
    return QRect(control->mapTo(window, QPoint()), control->size());
}

// The rows of the picture holding any lit pixel, from the top.
QList<bool> litRows(const QImage& picture)
{
    // Grey runs from 0 to 255; a pixel of 40 still counts as dark, one of 41 as lit.
    QList<bool> rows;
    for (int y = 0; y < picture.height(); ++y) {
        bool lit = false;
        for (int x = 0; x < picture.width(); ++x)
            lit = lit || qGray(picture.pixel(x, y)) > 40;
        rows << lit;
    }
    return rows;
}

} // namespace

// The _data slot feeds the test of the same name, once per row. Q_OBJECT in a source file is why
// the moc output is included at the end.
class TestAbout : public QObject {
    Q_OBJECT

private slots:
    void creditsRebuiltAtEveryOpening();
    void look();
    void gameOverPicture();
    void exit_data();
    void exit();
};

void TestAbout::creditsRebuiltAtEveryOpening()
{
    MainWindowFixture f;
    f.open();
    QStringList names;
    QStringList versions;
    // Appends on each run, so the lists end with one entry per opening.
    const Step readAndClose = [&](QWidget* about) {
        names << label(about, "Names")->text();
        versions << label(about, "Label6")->text();
        clickButtonIn(about, "Command1");
    };
    // The first step serves Options, the next two the About windows it opens. Each Command3 click
    // comes back after its About window has been closed, and CancelButton then ends Options so
    // that the outer mouse click can return.
    ModalScript script({[](QWidget* options) {
                            clickButtonIn(options, "Command3");
                            clickButtonIn(options, "Command3");
                            clickButtonIn(options, "CancelButton");
                        },
                        readAndClose, readAndClose});
    QTest::mouseClick(f.child<QPushButton>("OptionsButton"), Qt::LeftButton);

    QCOMPARE(script.transcript, (QStringList{"window: Options", "window: AboutForm", "window: AboutForm"}));
    const QStringList testers = AboutDialog::testerNames();
    QCOMPARE(testers.size(), 8);
    // A set drops duplicates, so a size of 8 means that no tester is listed twice.
    QCOMPARE(QSet<QString>(testers.begin(), testers.end()).size(), 8);
    // Each name on a line of its own, the last one ended too; once per opening.
    const QString credits = testers.join(QLatin1Char('\n')) + QLatin1Char('\n');
    // Were the names added to text kept from the first opening, the second entry would hold
    // sixteen lines.
    QCOMPARE(names, (QStringList{credits, credits}));
    QCOMPARE(versions, (QStringList{"Version: Public Beta #3", "Version: Public Beta #3"}));
}

void TestAbout::look()
{
    AboutDialog about;
    about.show();
    QCOMPARE(about.windowTitle(), QStringLiteral("About"));
    QCOMPARE(about.size(), QSize(px(3270), px(3810)));
    // Equal limits keep the window from being resized.
    QCOMPARE(about.minimumSize(), about.maximumSize());
    QVERIFY(!(about.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)));
    const QRect screen = about.screen()->geometry();
    // Halves are taken separately, as rounding matters: a 219 pixel window on a 1920 pixel screen
    // goes to 960 - 109 = 851, while (1920 - 219) / 2 gives 850. The whole screen counts, taskbar
    // included.
    QCOMPARE(about.pos(), QPoint(screen.x() + screen.width() / 2 - about.width() / 2, screen.y() + screen.height() / 2 - about.height() / 2));

    QCOMPARE(label(&about, "Label1")->text(), QStringLiteral("Quillmark"));
    QCOMPARE(label(&about, "Label4")->text(), QStringLiteral("Quillmark"));
    QCOMPARE(label(&about, "Label3")->text(), QStringLiteral("Beta Testers:"));
    // The red title lies a pixel right of and below the framed black one.
    QCOMPARE(placeOf(&about, "Label4").topLeft(), placeOf(&about, "Label1").topLeft() + QPoint(1, 1));
    QCOMPARE(label(&about, "Label4")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // A filled background would hide the black title lying underneath.
    QVERIFY(!label(&about, "Label4")->autoFillBackground());
    for (const char* name : {"Label1", "Label4"}) {
        QCOMPARE(label(&about, name)->font().pointSizeF(), 9.75);
        QVERIFY(label(&about, name)->font().bold());
    }
    // The author's line is the second line inside the title's frame.
    QVERIFY(placeOf(&about, "Label1").contains(placeOf(&about, "Label2")));
    QVERIFY(placeOf(&about, "Label2").top() > placeOf(&about, "Label4").top());
    QVERIFY(label(&about, "Label2")->text().contains(QLatin1String("Quillmark developers")));
    // The picture at the left edge, the credits beside it, the support and
    // version lines across the bottom.
    QCOMPARE(placeOf(&about, "Picture1").left(), 0);
    QCOMPARE(placeOf(&about, "Picture1").size(), QSize(px(435), px(2535)));
    // The same size as gameOverPicture() returns, so the picture is shown unscaled.
    QCOMPARE(label(&about, "Picture1")->pixmap().size(), QSize(25, 164));
    QCOMPARE(label(&about, "Picture1")->palette().color(QPalette::Window), QColor(Qt::black));
    // QRect::right() is the last column inside the rectangle, so a greater left edge means no
    // shared pixel.
    QVERIFY(placeOf(&about, "Picture2").left() > placeOf(&about, "Picture1").right());
    for (const char* name : {"Label3", "Names", "Command1"})
        QCOMPARE(about.findChild<QWidget*>(QLatin1String(name))->parentWidget()->objectName(), QStringLiteral("Picture2"));
    // One pixel is allowed for rounding when the widths differ by an odd number.
    QVERIFY(qAbs(placeOf(&about, "Command1").center().x() - placeOf(&about, "Picture2").center().x()) <= 1);
    QVERIFY(placeOf(&about, "Label5").top() > placeOf(&about, "Picture2").bottom());
    QVERIFY(placeOf(&about, "Label6").top() > placeOf(&about, "Label5").bottom());
    QVERIFY(placeOf(&about, "Label6").bottom() < about.height());
    // Every text fits where it stands, with the face actually found.
    for (const char* name : {"Label1", "Label2", "Label3", "Label5", "Label6"}) {
        QLabel* shown = label(&about, name);
        QVERIFY2(shown->fontMetrics().horizontalAdvance(shown->text()) <= shown->width() - 2, name);
    }
    // The closing line end adds an empty ninth line to the eight names; one line of overflow is
    // therefore allowed, as it cuts off no name.
    QVERIFY(label(&about, "Names")->sizeHint().height() <= label(&about, "Names")->height() + label(&about, "Names")->fontMetrics().height());
    const QString support = label(&about, "Label5")->text();
    QVERIFY2(!support.contains(QLatin1Char('@')) && !support.contains(QLatin1String("://")) && !support.contains(QLatin1String("www")),
             qPrintable(support));
}

void TestAbout::gameOverPicture()
{
    const QImage picture = AboutDialog::gameOverPicture();
    QCOMPARE(picture.size(), QSize(25, 164));
    QCOMPARE(picture.depth(), 8);
    int lit = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            QVERIFY(qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel)); // grey on black only
            // Uses the same threshold as litRows(); the two should change together.
            lit += qGray(pixel) > 40 ? 1 : 0;
        }
    }
    // Out of 25 * 164 = 4100 pixels, so an almost blank picture fails here before its rows are
    // examined.
    QVERIFY(lit > 200);
    // Reading upwards, the "!" stands at the top, a gap below it, while the
    // wide "G" at the bottom has none; the space between the words lies in
    // the middle third.
    const QList<bool> rows = litRows(picture);
    const qsizetype first = rows.indexOf(true);
    const qsizetype last = rows.lastIndexOf(true);
    // A first of -1, meaning no lit row, fails here too, before it can serve as an index below.
    QVERIFY(first > 0 && last < picture.height() - 1);
    // The words run upwards, so one row of the picture is one column of the text, and a dark row
    // is a gap between letters.
    QVERIFY(rows.mid(first, 8).contains(false));
    QVERIFY(!rows.mid(last - 7, 8).contains(false));
    qsizetype widestGap = 0;
    qsizetype gapCentre = 0;
    // Counts dark rows in sequence, leaving out the margins. For dark rows 80 to 85, run reaches 6
    // at y = 85 and the centre becomes 85 - 3 = 82. Among gaps of equal width the first one stays.
    for (qsizetype y = first, run = 0; y <= last; ++y) {
        run = rows[y] ? 0 : run + 1;
        if (run > widestGap) {
            widestGap = run;
            gapCentre = y - run / 2;
        }
    }
    QVERIFY(widestGap >= 3);
    // With first 4 and last 159 the middle is 81 and the limit 155 / 6 = 25, so centres from 57 to
    // 105 pass.
    QVERIFY(qAbs(gapCentre - (first + last) / 2) < (last - first) / 6);
}

void TestAbout::exit_data()
{
    QTest::addColumn<int>("showAbout");
    QTest::addColumn<QStringList>("transcript");
    QTest::newRow("set: the About window first") << 1 << QStringList{"window: AboutForm"};
    QTest::newRow("not set: the program ends at once") << 0 << QStringList{};
    // Guards against a test for nonzero, which would let 2 through.
    QTest::newRow("a damaged value counts as not set") << 2 << QStringList{};
}

void TestAbout::exit()
{
    QFETCH(int, showAbout);
    QFETCH(QStringList, transcript);
    MainWindowFixture f;
    f.open();
    f.state().settings.showAbout = static_cast<qint16>(showAbout);
    // Stays false when no window opens, which is what the rows with an empty transcript expect.
    bool mainWindowStillShown = false;
    ModalScript script({[&](QWidget* about) {
        mainWindowStillShown = f.form().isVisible();
        clickButtonIn(about, "Command1");
    }});
    // The About step has to run within this call, because the transcript is compared straight
    // afterwards.
    f.form().close();
    QCOMPARE(script.transcript, transcript);
    QCOMPARE(mainWindowStillShown, !transcript.isEmpty()); // shown before the program ends
    QVERIFY(!f.form().isVisible());
}

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
