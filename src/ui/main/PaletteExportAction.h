#pragma once

#include "core/pix/Palette.h"
#include "core/pix/PaletteFiles.h"
#include "core/pix/Result.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace quill {

class StatusStrip;

// Where a palette goes, and in which format: the save dialog's filter decides
// the format, not the name's extension, because ".pal" is also the game's own
// palette format and only the JASC filter can mean a JASC file by it.
struct PaletteTarget {
    QString path;
    PaletteFormat format = PaletteFormat::Gimp;
};

// Asks where to write the palette, starting at `suggested`; no value when the
// user gives up. Tests answer in place of the person with a function of their own.
using PaletteFileChooser = std::function<std::optional<PaletteTarget>(QWidget* parent, const QString& suggested)>;

// The program's own file chooser, its type list the formats; a name typed
// without an extension gets the chosen type's.
std::optional<PaletteTarget> askPaletteFile(QWidget* parent, const QString& suggested);

// The palette file's name as paint programs list it, and the file name the
// dialog proposes: after the game's palette file ("drrender", "draceflc").
QString paletteFileStem(PaletteKind kind);

// "Export Palette...": writes `palette` (the one in use, at gamma 0) where
// the user says, proposing the folder `lastFolder` names (the one the last
// export went to; the current one when empty), which then follows the
// palette. Success is printed in `message`, a failure shown in a stop box.
void exportPaletteFromMenu(QWidget* parent, const Palette& palette, PaletteKind kind, StatusStrip& message,
                           const PaletteFileChooser& choose = askPaletteFile, QString* lastFolder = nullptr);

} // namespace quill
