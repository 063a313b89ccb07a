#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

class QWidget;

namespace quill {

struct EditorContext {
    QString pixPath;         // SPIX
    int frameNumber = 0;     // the frame on show, by number
    QString frameName;       // SFrame (Combo1's text)
    QImage picture;          // PIXImage: the frame at 1:1 as rendered (Format_Indexed8 with the colour table in use)
    QByteArray colourTable;  // Palettes(PaletteIndex), 1024 bytes
};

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
