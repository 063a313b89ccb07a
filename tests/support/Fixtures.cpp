/*
 * Builds the pictures, frames and folders that tests work on, and reads, writes and lists files
 * for them. The pictures follow from size and seed alone, so a test can build the expected one
 * again.
 */
#include "support/Fixtures.h"

#include "core/game/SampleGame.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace quill::test {

IndexedImage patternImage(int width, int height, int seed)
{
    IndexedImage image{width, height, QByteArray(qsizetype(width) * height, '\0')};
    // With width 4 and seed 0, row 0 holds 1, 8, 15, 22 and row 1 starts at 32; values wrap at
    // 256.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels[qsizetype(y) * width + x] = static_cast<char>((x * 7 + y * 31 + seed * 13 + 1) & 0xFF);
    return image;
}

PixFrame patternFrame(const QByteArray& name, int width, int height, int seed)
{
    return {name, patternImage(width, height, seed)};
}

void writeGameFolder(const QString& dir)
{
    QVERIFY(QDir().mkpath(dir + QStringLiteral("/data/reg/palettes")));
    writeFileOrFail(dir + QStringLiteral("/data/reg/palettes/drrender.pal"), samplePaletteFile(false));
    writeFileOrFail(dir + QStringLiteral("/data/reg/palettes/draceflc.pal"), samplePaletteFile(true));
}

void writeFileOrFail(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // QFAIL marks the test failed but returns from this function only, so the caller runs on.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        QFAIL(qPrintable(QStringLiteral("cannot write fixture %1").arg(path)));
}

QByteArray readFileOrFail(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("cannot read %s", qPrintable(path));
        return {};
    }
    return file.readAll();
}

QStringList filesIn(const QString& folder)
{
    // System adds broken symbolic links on Unix; subfolders are left out.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace quill::test
