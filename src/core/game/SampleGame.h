#pragma once

#include "core/pix/Result.h"

#include <QByteArray>
#include <QString>

namespace quill {

// A small game tree made by the program itself, so a new user (and every test)
// has textures to look at without the game: a placeholder "CARMA.EXE", both
// palettes and three PIX files under data/pixelmap. Written again over an
// edited sample, the edited PIX files are kept as their backups; over a
// folder whose other files are not the sample's, it writes nothing.
Status writeSampleGame(const QString& dir);

// The sample's palette files, 65 bytes of header and 256 entries of red,
// green, blue and one unused byte, as the game stores them.
QByteArray samplePaletteFile(bool menu);

} // namespace quill
