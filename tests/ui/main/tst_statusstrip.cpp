#include "MainWindowFixture.h"

#include "ui/main/StatusStrip.h"
#include "support/Fixtures.h"

#include <QFontMetrics>
#include <QTest>

using namespace quill;
using quill::test::MainWindowFixture;

// Lines too long for the status strip: shortened so that what matters stays
// readable, never cut inside a word without a mark, and whole in the tooltip.
class TestStatusStrip : public QObject {
    Q_OBJECT

private slots:
    void longLinesAreShortenedVisibly_data();
    void longLinesAreShortenedVisibly();
};

void TestStatusStrip::longLinesAreShortenedVisibly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("start");  // what the shown line starts with
    QTest::addColumn<QString>("whole");  // a piece it shows whole
    QTest::addColumn<QString>("ending"); // what it ends with; "cut": a mark after a whole word

    const QString deep = QStringLiteral("/home/player/games/carmageddon/data/pixelmap/");
    QTest::newRow("short: shown whole") << "ROAD.PIX Loaded." << "ROAD.PIX Loaded." << "" << "ROAD.PIX Loaded.";
    QTest::newRow("a long path gives up its folders' middle, the file and the reason stay")
        << "Cannot write " + deep + "ROADS.BAK: Disk full" << "Cannot write /" << "/ROADS.BAK: Disk full" << "/ROADS.BAK: Disk full";
    QTest::newRow("a path with spaces in its folders, a reason with a slash")
        << "Cannot read /my games/the carma install/data/pixelmap/CARS.PIX: I/O error" << "Cannot read /" << "/CARS.PIX: I/O error"
        << "/CARS.PIX: I/O error";
    QTest::newRow("a long reason too: the folders go, the file stays, the reason stops after a word")
        << "Cannot open " + deep + "ROADS.PIX: No such file or directory" << "Cannot open " << "/ROADS.PIX: No such" << "cut";
    QTest::newRow("no path: stops after a whole word")
        << "The frame's rows run past the end of the file, so the picture cannot be read back from it at all" << "The frame's rows"
        << "" << "cut";
    QTest::newRow("a single word wider than the strip") << QString(90, QLatin1Char('W')) << "WWW" << "" << "cut";
}

void TestStatusStrip::longLinesAreShortenedVisibly()
{
    QFETCH(QString, text);
    QFETCH(QString, start);
    QFETCH(QString, whole);
    QFETCH(QString, ending);
    MainWindowFixture f;
    f.open();
    auto* strip = f.child<StatusStrip>("Message");
    strip->print(text);

    const QString shown = strip->shownLine(0);
    const QFontMetrics metrics = strip->fontMetrics();
    const int room = strip->contentsRect().width() - 4;
    QVERIFY2(metrics.horizontalAdvance(shown) <= room, qPrintable(shown));
    QCOMPARE(strip->toolTip(), text);
    QVERIFY2(shown.startsWith(start), qPrintable(shown));
    QVERIFY2(shown.contains(whole), qPrintable(shown));
    const bool fits = metrics.horizontalAdvance(text) <= room;
    QCOMPARE(shown == text, fits);
    if (fits)
        return;
    const QString mark = shown.contains(QChar(0x2026)) ? QString(QChar(0x2026)) : QStringLiteral("...");
    QVERIFY2(shown.contains(mark), qPrintable(shown));
    if (ending != QLatin1String("cut")) {
        QVERIFY2(shown.endsWith(ending), qPrintable(shown));
        return;
    }
    // The last word before the mark is a whole word of the text (or the start
    // of its only word).
    QVERIFY2(shown.endsWith(mark), qPrintable(shown));
    const QString lastWord = shown.chopped(mark.size()).section(QLatin1Char(' '), -1);
    QVERIFY2(text.contains(lastWord + QLatin1Char(' ')) || (!text.contains(QLatin1Char(' ')) && text.startsWith(lastWord)),
             qPrintable(shown));
}

QTEST_MAIN(TestStatusStrip)
#include "tst_statusstrip.moc"
