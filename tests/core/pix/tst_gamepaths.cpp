/*
 * Checks that a path asked for relative to the game folder comes back with the spelling found on
 * disk, whatever its case or slashes. A data row gives the asked path and the expected one. For
 * each row the test builds a fresh temporary folder with three small files, resolves the path
 * against it and compares.
 */
#include "core/pix/GamePaths.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;

class TestGamePaths : public QObject {
    Q_OBJECT

private slots:
    void resolvesEachComponent_data();
    void resolvesEachComponent();
};

void TestGamePaths::resolvesEachComponent_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("expected");
    QTest::newRow("exact") << "DATA/PIXELMAP/ROAD.PIX" << "DATA/PIXELMAP/ROAD.PIX";
    QTest::newRow("other case, backslashes") << "data\\pixelmap\\road.pix" << "DATA/PIXELMAP/ROAD.PIX";
    // This row and the next ask for each twin by its own spelling, so taking the first match that
    // ignores case would fail one of them.
    QTest::newRow("exact match wins over a case-insensitive one") << "DATA/PIXELMAP/Mixed.pix" << "DATA/PIXELMAP/Mixed.pix";
    QTest::newRow("case-insensitive when no exact match") << "DATA/PIXELMAP/MIXED.PIX" << "DATA/PIXELMAP/MIXED.PIX";
    // Only DATA exists, so the spelling is corrected there and kept from reg onwards.
    QTest::newRow("missing tail kept as given") << "data/reg/palettes/drrender.pal" << "DATA/reg/palettes/drrender.pal";
}

void TestGamePaths::resolvesEachComponent()
{
    QFETCH(QString, relative);
    QFETCH(QString, expected);
    QTemporaryDir game;
    QVERIFY(QDir(game.path()).mkpath(QStringLiteral("DATA/PIXELMAP")));
    for (const char* name : {"DATA/PIXELMAP/ROAD.PIX", "DATA/PIXELMAP/Mixed.pix", "DATA/PIXELMAP/MIXED.PIX"})
        test::writeFileOrFail(game.filePath(QString::fromLatin1(name)), "x");

    // Where case does not tell names apart, Mixed.pix and MIXED.PIX are one file.
    const bool twins = QDir(game.filePath(QStringLiteral("DATA/PIXELMAP"))).entryList(QDir::Files).size() == 3;
    if (!twins && relative.contains(QLatin1String("MIXED")))
        QSKIP("This file system does not tell MIXED.PIX from Mixed.pix: there is only one of them");
    const QString resolved = resolveGamePath(game.path() + QLatin1Char('/'), relative);
    QCOMPARE(QDir::fromNativeSeparators(resolved), game.path() + QLatin1Char('/') + expected);
}

QTEST_GUILESS_MAIN(TestGamePaths)
#include "tst_gamepaths.moc"
