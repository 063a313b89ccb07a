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
    QTest::addColumn<QString>("start"); // what the shown line must start with
    QTest::addColumn<QString>("end");   // and end with; empty: the line ends after a whole word

    const QString deep = QStringLiteral("/home/player/games/carmageddon/data/pixelmap/");
    QTest::newRow("short: shown whole") << "ROAD.PIX Loaded." << "ROAD.PIX Loaded." << "ROAD.PIX Loaded.";
    QTest::newRow("a long path gives up its folders' middle, its file and the reason stay")
        << "Cannot write " + deep + "ROADS.BAK: Disk full" << "Cannot write /" << "/ROADS.BAK: Disk full";
    QTest::newRow("a long reason too: the path gives up its middle, the reason stays")
        << "Cannot open " + deep + "ROADS.PIX: Permission denied" << "Cannot open /" << ".PIX: Permission denied";
    QTest::newRow("a path with spaces in its folders is one path")
        << "Cannot read /my games/the carma install/data/pixelmap/CARS.PIX: Input/output error" << "Cannot read /"
        << "/CARS.PIX: Input/output error";
    QTest::newRow("no path: stops after a whole word")
        << "The frame's rows run past the end of the file, so the picture cannot be read back from it at all" << "The frame's rows"
        << "";
    QTest::newRow("a single word wider than the strip") << QString(90, QLatin1Char('W')) << "WWW" << "";
}

void TestStatusStrip::longLinesAreShortenedVisibly()
{
    QFETCH(QString, text);
    QFETCH(QString, start);
    QFETCH(QString, end);
    MainWindowFixture f;
    f.open();
    auto* strip = f.child<StatusStrip>("Message");
    strip->print(text);

    const QString shown = strip->shownLine(0);
    const int room = strip->contentsRect().width() - 4;
    QVERIFY2(strip->fontMetrics().horizontalAdvance(shown) <= room, qPrintable(shown));
    QCOMPARE(strip->toolTip(), text);
    QVERIFY2(shown.startsWith(start), qPrintable(shown));
    const bool fits = strip->fontMetrics().horizontalAdvance(text) <= room;
    QCOMPARE(shown == text, fits);
    if (fits)
        return;
    QVERIFY2(shown.contains(QChar(0x2026)) || shown.contains(QLatin1String("...")), qPrintable(shown));
    if (!end.isEmpty()) {
        QVERIFY2(shown.endsWith(end), qPrintable(shown));
        return;
    }
    // Up to its mark, the line is the text's beginning, ending where a word does
    // (or inside the one word there is).
    QString kept = shown;
    kept.chop(shown.endsWith(QChar(0x2026)) ? 1 : 3);
    QVERIFY2(text.startsWith(kept), qPrintable(shown));
    QVERIFY2(!text.contains(QLatin1Char(' ')) || text.at(kept.size()) == QLatin1Char(' '), qPrintable(shown));
}

QTEST_MAIN(TestStatusStrip)
#include "tst_statusstrip.moc"
