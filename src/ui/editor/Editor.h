#pragma once

#include "core/pix/IndexedImage.h"
#include "core/pix/Palette.h"
#include "core/pix/PixDocument.h"
#include "core/pix/Result.h"

#include <QString>

#include <optional>

class QWidget;

namespace quill {

struct EditorContext {
    QString pixPath;       // SPIX
    int frameNumber = 0;   // the frame on show, by number
    QString frameName;     // SFrame: the frame's name in the file when it was read
    IndexedImage frame;    // the frame's indices as the file held them
    Palette palette;       // the palette in use, at gamma 0
    int gamma = 0;         // the user's gamma, which only the screen shows
};

// Reads frame `frameNumber` of the file for the editor.
Result<EditorContext> readEditorContext(const PixDocument& document, int frameNumber, const Palette& palette, int gamma);

// The EditButton's click after the main window has indexed its frames: the opening check, then the modal editor.
// Returns true when the editor was shown (the main window then renders the frame again).
bool openEditor(QWidget* parent, const EditorContext& context);

// The editor paints in RGB and needs a display of more than 256 colours.
// Tests present a display of another depth (bits per pixel) with this;
// nothing restores the real depth.
void setScreenDepthForTests(std::optional<int> bitsPerPixel);

// The colours the display of `window` shows at once (2 to the bits per pixel).
double screenColours(const QWidget* window);

} // namespace quill
