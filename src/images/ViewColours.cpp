/*
 * Picks viewing colours by where a file lies: a game folder above it supplies the palette,
 * otherwise each index gets its own grey.
 */
#include "images/ViewColours.h"

#include "core/exchange/TreeExport.h"

#include <QByteArray>
#include <QFileInfo>

namespace quill {

Palette viewingPaletteFor(const QString& pixPath)
{
    const QString game = gameDirAbove(QFileInfo(pixPath).absolutePath());
    if (game.isEmpty())
        return greyRamp();
    return loadGamePalette(game, PaletteKind::Default);
}

Palette greyRamp()
{
    QByteArray table(kColourTableSize, '\0');
    // The fourth byte stays 0: entry 200 becomes 200, 200, 200, 0.
    for (int k = 0; k < 256; ++k)
        table[4 * k] = table[4 * k + 1] = table[4 * k + 2] = static_cast<char>(k);
    return Palette::fromColourTable(table);
}

} // namespace quill
