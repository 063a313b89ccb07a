#include "MainWindowFixture.h"
#include "support/Fixtures.h"

#include <QFile>
#include <QTest>

using namespace quill;
using quill::test::MainWindowFixture;
using quill::test::patternFrame;

namespace {

// The plugins of the kinds named that this process has mapped.
QStringList pluginsLoaded(const QStringList& kinds)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(cannot read /proc/self/maps)")};
    QStringList found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        for (const QString& kind : kinds) {
            const QString path = QString::fromLocal8Bit(line.mid(line.indexOf('/')));
            if (line.contains(("/plugins/" + kind + '/').toLocal8Bit()) && !found.contains(path))
                found << path;
        }
    }
    return found;
}

} // namespace

class TestFirstPaint : public QObject {
    Q_OBJECT

private slots:
    void firstPaintLoadsNoPicturePlugin_data();
    void firstPaintLoadsNoPicturePlugin();
};

void TestFirstPaint::firstPaintLoadsNoPicturePlugin_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::newRow("no file") << QString();
    QTest::newRow("a file, its first frame on show") << QStringLiteral("ROADS");
}

// Every image plugin Qt has is loaded the first time any picture is read, so
// the window draws what its first paint shows (folders, the frame's border)
// and reads no picture until it has been painted.
void TestFirstPaint::firstPaintLoadsNoPicturePlugin()
{
    QFETCH(QString, commandLine);
#if !defined(Q_OS_LINUX)
    QSKIP("reads the loaded libraries from /proc/self/maps");
#endif
    const QStringList kinds{QStringLiteral("imageformats"), QStringLiteral("iconengines")};
    QVERIFY2(pluginsLoaded(kinds).isEmpty(), qPrintable(pluginsLoaded(kinds).join(QLatin1Char(' '))));
    MainWindowFixture f;
    f.addPix(QStringLiteral("ROADS.PIX"), {patternFrame("ROAD.PIX", 64, 32), patternFrame("KERB.PIX", 16, 8, 3)});
    MainWindow& form = f.open(commandLine);
    bool painted = false;
    form.afterFirstPaint([&painted] { painted = true; });
    form.showMaximized();
    QTRY_VERIFY(painted);
    QVERIFY2(pluginsLoaded(kinds).isEmpty(), qPrintable(pluginsLoaded(kinds).join(QLatin1Char(' '))));
}

QTEST_MAIN(TestFirstPaint)
#include "tst_firstpaint.moc"
