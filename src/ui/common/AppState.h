#pragma once

#include "core/game/ConfigFile.h"
#include "core/pix/Palette.h"
#include "core/pix/PixLayout.h"

#include <QString>

namespace quill {

// What the main window and the game windows share for the whole run: where
// the program and the game are, the settings, and the colours on show. One
// instance, owned by the program's main() (or by a test). Windows that only
// show or write pictures are handed a Palette and paths instead.
struct AppState {
    QString appDir;            // ends in a separator; holds QUILLMRK.CFG and tmp.bmp
    Settings settings;         // settings.carmaDir is the game directory (CarmaDir)
    QString proposedDir;       // what the game-location window proposes
    QString lastExportDir;     // where the last export of a frame or palette went; empty before the first

    GamePalettes palettes;     // Palettes(0) and Palettes(1), at gamma 0
    PaletteKind paletteIndex = PaletteKind::Default;
    int gammaValue = 0;

    QString& carmaDir() { return settings.carmaDir; }
    const QString& carmaDir() const { return settings.carmaDir; }
    QString configPath() const { return appDir + QString::fromLatin1(kConfigFileName); }
    QString tmpBmpPath() const { return appDir + QStringLiteral("tmp.bmp"); }
    // The palette in use as the screen shows it, and as every export writes it.
    Palette palette() const { return palettes[paletteIndex].withGamma(gammaValue); }
    const Palette& exportPalette() const { return palettes[paletteIndex]; }
    void loadPalettes() { palettes = loadGamePalettes(settings.carmaDir); }
};

} // namespace quill
