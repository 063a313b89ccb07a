#include "FuzzEntries.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTest>

#include <functional>

namespace {

// Each folder under fuzz/regressions is named after the entry it replays.
const QMap<QString, std::function<void(QByteArrayView)>>& entries()
{
    static const QMap<QString, std::function<void(QByteArrayView)>> table = {
        {QStringLiteral("pixReader"), quill::fuzz::pixReader},
        {QStringLiteral("paletteReader"), quill::fuzz::paletteReader},
        {QStringLiteral("bmpDecoder"), quill::fuzz::bmpDecoder},
        {QStringLiteral("configReader"), quill::fuzz::configReader},
        {QStringLiteral("pngChunks"), quill::fuzz::pngChunks},
        {QStringLiteral("pictureDecoder"), quill::fuzz::pictureDecoder},
        {QStringLiteral("manifest"), quill::fuzz::manifest},
        {QStringLiteral("paletteFiles"), quill::fuzz::paletteFiles},
    };
    return table;
}

} // namespace

// Every input that once broke a reader is kept under fuzz/regressions/<reader>
// and replayed on every build; a reader that breaks its promises again aborts
// the test.
class TestFuzzRegressions : public QObject {
    Q_OBJECT

private slots:
    void replay_data();
    void replay();
};

void TestFuzzRegressions::replay_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("path");
    const QDir root(QStringLiteral(QUILLMARK_FUZZ_REGRESSIONS));
    for (const QString& reader : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QDirIterator files(root.filePath(reader), QDir::Files);
        while (files.hasNext()) {
            const QString path = files.next();
            if (!path.endsWith(QLatin1String(".keep")))
                QTest::newRow(qPrintable(reader + QLatin1Char('/') + QFileInfo(path).fileName())) << reader << path;
        }
    }
    // Inputs known to be hostile, so the replay always exercises each reader.
    for (const QString& reader : entries().keys())
        QTest::newRow(qPrintable(reader + QStringLiteral("/empty"))) << reader << QString();
}

void TestFuzzRegressions::replay()
{
    QFETCH(QString, reader);
    QFETCH(QString, path);
    QByteArray bytes;
    if (!path.isEmpty()) {
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        bytes = file.readAll();
    }
    QVERIFY2(entries().contains(reader), qPrintable(reader));
    entries()[reader](bytes); // aborts the test process on a broken promise
}

QTEST_GUILESS_MAIN(TestFuzzRegressions)
#include "tst_fuzzregressions.moc"
