/*
 * Builds small PIX trees in a temporary folder, runs the export and import commands on them, and
 * returns what they printed and wrote in a form tests can compare. Each command prints to two
 * temporary streams, which are read back into a Run beside the exit code. Palette and tree
 * contents are the same on each call, so expected values can be worked out independently of the
 * output.
 */
#include "BatchFixture.h"

#include "support/Fixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtGlobal>

namespace quill::test {

namespace {

// Takes over the stream: closing it also deletes a tmpfile. The flush and rewind must come first,
// as a stream cannot switch straight from writing to reading.
QByteArray drain(std::FILE* file)
{
    std::fflush(file);
    std::rewind(file);
    QByteArray bytes;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, qsizetype(n));
    std::fclose(file);
    return bytes;
}

} // namespace

Run capture(const std::function<int(std::FILE*, std::FILE*)>& command)
{
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    if (!out || !err)
        return {};
    const int exitCode = command(out, err);
    return {exitCode, drain(out), drain(err)};
}

Run exportAll(const QStringList& operands, bool png)
{
    return capture([&](std::FILE* out, std::FILE* err) { return runExportAll(operands, png, Console(out, err)); });
}

Run importSet(const QStringList& operands, const SetImportOptions& options)
{
    return capture([&](std::FILE* out, std::FILE* err) { return runImportSet(operands, options, Console(out, err)); });
}

// Directory order is unspecified, hence the sort, which puts capitals first: makeTree's folder
// gives A.PIX, cars/B.pix, cars/OLD.BMP, cars/deep/C.Pix, notes.txt.
QStringList filesBelow(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(root).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// 65 zero bytes, then 256 entries of four bytes. The values repeat after 256 bytes, so entry k
// equals entry k + 64 and colour alone cannot tell them apart.
QByteArray paletteFile()
{
    QByteArray bytes(65 + 1024, '\0');
    for (qsizetype k = 65; k < bytes.size(); ++k)
        bytes[k] = static_cast<char>((k * 37 + 11) & 0xFF);
    return bytes;
}

Tree makeTree(const QTemporaryDir& root, bool withGame)
{
    Tree tree;
    tree.game = root.filePath(QStringLiteral("CARMA"));
    tree.dir = tree.game + QStringLiteral("/DATA/PIXELMAP");
    QDir().mkpath(tree.dir + QStringLiteral("/cars/deep"));
    if (withGame) {
        QDir().mkpath(tree.game + QStringLiteral("/DATA/REG/PALETTES"));
        writeFileOrFail(tree.game + QStringLiteral("/DATA/REG/PALETTES/DRRENDER.PAL"), paletteFile());
    }
    tree.files[QStringLiteral("A.PIX")] = {patternFrame("ROAD.PIX", 64, 32, 0), patternFrame("Odd.Pix", 13, 7, 1), patternFrame("ROAD.PIX", 2, 2, 2)};
    tree.files[QStringLiteral("cars/B.pix")] = {patternFrame("wheel.pix", 5, 3, 4)};
    tree.files[QStringLiteral("cars/deep/C.Pix")] = {patternFrame("X", 4, 4, 5)};
    for (auto it = tree.files.cbegin(); it != tree.files.cend(); ++it)
        writeFileOrFail(tree.dir + QLatin1Char('/') + it.key(), encodePix(it.value()));
    writeFileOrFail(tree.dir + QStringLiteral("/notes.txt"), "not a texture");
    writeFileOrFail(tree.dir + QStringLiteral("/cars/OLD.BMP"), "not a texture either");
    return tree;
}

Palette treePalette()
{
    return Palette::fromPaletteFile(paletteFile(), PaletteKind::Default);
}

// Invalid JSON or a missing "frames" key yields an empty array, not an error.
QJsonArray manifestFrames(const QString& path)
{
    return QJsonDocument::fromJson(readFileOrFail(path)).object().value(QStringLiteral("frames")).toArray();
}

QImage readPicture(const QString& path)
{
    QImageReader reader(path);
    return reader.read();
}

// Entries are stored blue, green, red, so k = 3 takes red from byte 14 and blue from byte 12; the
// fourth byte is ignored.
QRgb tableColour(const QByteArray& table, int k)
{
    auto at = [&](int c) { return int(static_cast<unsigned char>(table[4 * k + c])); };
    return qRgb(at(2), at(1), at(0));
}

Exported exportOne(const QTemporaryDir& root, bool png)
{
    const Tree tree = makeTree(root, true);
    const QString out = root.filePath(QStringLiteral("out"));
    if (exportAll({tree.dir, out}, png).exitCode != 0)
        qWarning("export-all failed");
    const QString pix = tree.dir + QStringLiteral("/A.PIX");
    return {pix, out + QStringLiteral("/A.PIX"), readFileOrFail(pix), tree.files.value(QStringLiteral("A.PIX"))};
}

// Bytes beyond the shorter array are not counted, so differing lengths need their own check.
qint64 differingBytes(const QByteArray& a, const QByteArray& b)
{
    qint64 count = 0;
    for (qsizetype k = 0; k < a.size() && k < b.size(); ++k)
        count += a[k] != b[k];
    return count;
}

// Renumbers colours by first appearance: pixels 7, 7, 3, 9 become 0, 0, 1, 2, and the table holds
// entries 7, 3 and 9 in that order.
CompactedPicture compact(const IndexedImage& image, const Palette& palette)
{
    QList<int> used;
    for (char pixel : image.pixels)
        if (!used.contains(static_cast<unsigned char>(pixel)))
            used.append(static_cast<unsigned char>(pixel));
    CompactedPicture compacted{image, {}};
    for (char& pixel : compacted.image.pixels)
        pixel = static_cast<char>(used.indexOf(static_cast<unsigned char>(pixel)));
    for (int k : used)
        compacted.table += palette.colourTable().mid(4 * k, 4);
    return compacted;
}

} // namespace quill::test
