#include "core/pix/Palette.h"

#include "core/pix/GamePaths.h"

#include <QFile>

#include <algorithm>

namespace quill {

namespace {

constexpr qint64 kPaletteSkip = 65;
constexpr int kDefaultPaletteMarkedColour = 240;

QByteArray readPaletteFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(kPaletteSkip + kColourTableSize);
}

} // namespace

QByteArray buildColourTable(QByteArrayView paletteFile, int gamma, PaletteKind kind)
{
    const QByteArrayView block = paletteFile.size() > kPaletteSkip ? paletteFile.sliced(kPaletteSkip) : QByteArrayView();
    auto component = [&](int at) {
        const int value = at < block.size() ? static_cast<unsigned char>(block[at]) : 32;
        return static_cast<char>(std::min(value + gamma, 255));
    };

    QByteArray table(kColourTableSize, '\0');
    for (int k = 0; k < 256; ++k) {
        char red = component(4 * k);
        const char green = component(4 * k + 1);
        const char blue = component(4 * k + 2);
        if (kind == PaletteKind::Default && k == kDefaultPaletteMarkedColour)
            red = 1;
        table[4 * k] = blue;
        table[4 * k + 1] = green;
        table[4 * k + 2] = red;
    }
    return table;
}

ColourTables loadPalettes(const QString& gameDir, int gamma)
{
    auto build = [&](const char* relative, PaletteKind kind) {
        return buildColourTable(readPaletteFile(resolveGamePath(gameDir, QString::fromLatin1(relative))), gamma, kind);
    };
    ColourTables result;
    result.tables[0] = build(kDefaultPalettePath, PaletteKind::Default);
    result.tables[1] = build(kMenuPalettePath, PaletteKind::Menu);
    return result;
}

} // namespace quill
