#include "core/exchange/ExportNames.h"
#include "core/exchange/SetExport.h"
#include "core/pix/BmpWriter.h"
#include "core/pix/Palette.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using quill::test::patternFrame;

class TestSetExport : public QObject {
    Q_OBJECT

private slots:
    void defaultName_data();
    void defaultName();
    void setNames_data();
    void setNames();
    void writesEveryFrame();
    void longFrameNamesAreAllWritten();
    void frameNamesStayInsideTheFolder();
    void damagedFileKeepsWhatWasWritten();
    void unwritableFolderFails();
    void progressCanStop();
};

void TestSetExport::defaultName_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("expected");
    QTest::newRow("upper case extension") << QByteArray("ROAD.PIX") << "ROAD.BMP";
    QTest::newRow("lower case extension") << QByteArray("road.pix") << "road.bmp";
    QTest::newRow("mixed case extension") << QByteArray("Road.Pix") << "Road.bmp";
    QTest::newRow("too short for an extension") << QByteArray("AB") << "AB.BMP";
    QTest::newRow("no dot in the last four") << QByteArray("GRASSTEX") << "GRASSTEX.BMP";
    QTest::newRow("directory part dropped") << QByteArray("../../etc/CAR.PIX") << "CAR.BMP";
    QTest::newRow("backslash directory part dropped") << QByteArray("C:\\WINDOWS\\EVIL.PIX") << "EVIL.BMP";
    QTest::newRow("forbidden characters dropped") << QByteArray("A:B*C?.PIX") << "ABC.BMP";
    QTest::newRow("only dots") << QByteArray("..") << "FRAME.BMP";
    QTest::newRow("too long for the disk: cut before the extension") << QByteArray(250, 'R') + ".PIX" << QString(237, 'R') + ".BMP";
}

void TestSetExport::defaultName()
{
    QFETCH(QByteArray, frame);
    QFETCH(QString, expected);
    QCOMPARE(defaultExportName(frame), expected);
}

void TestSetExport::setNames_data()
{
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("extension always upper case") << QList<QByteArray>{"ASPHALT.PIX", "asphalt2.pix"}
                                                 << QStringList{"ASPHALT.BMP", "asphalt2.BMP"};
    QTest::newRow("same name numbered") << QList<QByteArray>{"ROAD.PIX", "ROAD.PIX", "ROAD.PIX"}
                                        << QStringList{"ROAD.BMP", "ROAD (2).BMP", "ROAD (3).BMP"};
    QTest::newRow("names equal but for case numbered") << QList<QByteArray>{"road.pix", "ROAD.PIX"}
                                                       << QStringList{"road.BMP", "ROAD (2).BMP"};
    QTest::newRow("empty after cleaning uses the frame number") << QList<QByteArray>{"A.PIX", "/.PIX"}
                                                                << QStringList{"A.BMP", "FRAME1.BMP"};
    // With its temporary name (14 bytes more) a name must fit in 255 bytes.
    const QByteArray longName = QByteArray(240, 'L') + ".PIX";
    QTest::newRow("long names cut before number and extension") << QList<QByteArray>{longName, longName}
                                                                << QStringList{QString(237, 'L') + ".BMP", QString(233, 'L') + " (2).BMP"};
    QTest::newRow("a letter of two bytes on disk counts twice") << QList<QByteArray>{QByteArray(200, '\xe9') + ".PIX"}
                                                                << QStringList{QString(118, QChar(0xe9)) + ".BMP"};
    QTest::newRow("a cut never leaves a trailing dot or space") << QList<QByteArray>{QByteArray(236, 'D') + ". X.PIX"}
                                                                << QStringList{QString(236, 'D') + ".BMP"};
}

void TestSetExport::setNames()
{
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QStringList, expected);
    SetExportNamer namer;
    QStringList names;
    for (int k = 0; k < frames.size(); ++k)
        names.append(namer.nameFor(frames[k], k));
    QCOMPARE(names, expected);
}

void TestSetExport::writesEveryFrame()
{
    const QList<PixFrame> frames = {patternFrame("ROAD.PIX", 64, 32), patternFrame("odd.pix", 13, 9, 1),
                                    patternFrame("ROAD.PIX", 4, 4, 2)};
    const QByteArray table = buildColourTable({}, 5, PaletteKind::Menu);
    QTemporaryDir out;
    // A longer file of the same name must leave no bytes behind.
    test::writeFileOrFail(out.filePath(QStringLiteral("ROAD.BMP")), QByteArray(100000, 'x'));

    const Result<SetExportReport> report = exportAllFrames(encodePix(frames), table, out.path());
    QVERIFY2(report.ok(), qPrintable(report.error()));
    QCOMPARE(report->written, (QStringList{"ROAD.BMP", "odd.BMP", "ROAD (2).BMP"}));
    for (int k = 0; k < frames.size(); ++k)
        QCOMPARE(test::readFileOrFail(out.filePath(report->written[k])), encodeBmp(frames[k].image, table));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// Frame names near the longest a file system takes: every frame is written,
// none stops the export.
void TestSetExport::longFrameNamesAreAllWritten()
{
    const QByteArray longName = QByteArray(240, 'N') + ".PIX"; // 244 bytes
    const QList<PixFrame> frames = {patternFrame("A.PIX", 2, 2), patternFrame(longName, 3, 2, 1), patternFrame(longName, 2, 3, 2),
                                    patternFrame("B.PIX", 2, 2, 3)};
    const QByteArray table = buildColourTable({}, 0, PaletteKind::Default);
    QTemporaryDir out;
    const Result<SetExportReport> report = exportAllFrames(encodePix(frames), table, out.path());
    QVERIFY2(report.ok(), qPrintable(report.error()));
    QCOMPARE(report->written.size(), frames.size());
    for (int k = 0; k < frames.size(); ++k) {
        QVERIFY(report->written[k].endsWith(QLatin1String(".BMP")));
        QCOMPARE(test::readFileOrFail(out.filePath(report->written[k])), encodeBmp(frames[k].image, table));
    }
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), frames.size());
}

void TestSetExport::frameNamesStayInsideTheFolder()
{
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("out")));
    const QByteArray pix = encodePix({patternFrame("../ESCAPE.PIX", 2, 2), patternFrame("/tmp/ABS.PIX", 2, 2)});
    const Result<SetExportReport> report = exportAllFrames(pix, buildColourTable({}, 0, PaletteKind::Default), root.filePath(QStringLiteral("out")));
    QVERIFY(report.ok());
    QCOMPARE(QDir(root.path()).entryList(QDir::Files), QStringList());
    QCOMPARE(QDir(root.filePath(QStringLiteral("out"))).entryList(QDir::Files), (QStringList{"ABS.BMP", "ESCAPE.BMP"}));
}

void TestSetExport::damagedFileKeepsWhatWasWritten()
{
    QByteArray pix = encodePix({patternFrame("A.PIX", 4, 4), patternFrame("B.PIX", 4, 4, 1)});
    pix[25 + 27 + 5 + 16 + 17] = '\x90'; // second frame's row length high byte: 36868 wide
    QTemporaryDir out;
    const Result<SetExportReport> report = exportAllFrames(pix, buildColourTable({}, 0, PaletteKind::Default), out.path());
    QVERIFY(!report.ok());
    QVERIFY(report.error().contains(QLatin1String("36868")));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{"A.BMP"});
}

void TestSetExport::unwritableFolderFails()
{
    QTemporaryDir out;
    const QByteArray pix = encodePix({patternFrame("A.PIX", 4, 4)});
    const Result<SetExportReport> report = exportAllFrames(pix, buildColourTable({}, 0, PaletteKind::Default), out.filePath(QStringLiteral("missing/deeper")));
    QVERIFY(!report.ok());
    QVERIFY(!report.error().isEmpty());
}

void TestSetExport::progressCanStop()
{
    QList<PixFrame> frames;
    for (int k = 0; k < 5; ++k)
        frames.append(patternFrame(QByteArray("F") + QByteArray::number(k) + ".PIX", 3, 3, k));
    QTemporaryDir out;
    QList<int> seen;
    const Result<SetExportReport> report = exportAllFrames(encodePix(frames), buildColourTable({}, 0, PaletteKind::Default), out.path(),
                                                           [&](int done, int total) {
                                                               seen.append(done);
                                                               return !(done == 2 && total == 5);
                                                           });
    QVERIFY(report.ok());
    QVERIFY(report->cancelled);
    QCOMPARE(seen, (QList<int>{1, 2}));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), (QStringList{"F0.BMP", "F1.BMP"}));
}

QTEST_GUILESS_MAIN(TestSetExport)
#include "tst_setexport.moc"
