/*
 * Gathers what the editor needs from a document and opens the editor window if the display has
 * enough colours. readEditorContext passes on a failed frame read, so a context exists only for a
 * frame that was read. openEditor checks the display first, then the frame, before it runs the
 * window.
 */
#include "ui/editor/Editor.h"

#include "ui/editor/EditorWindow.h"
#include "ui/common/MessageBoxes.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace quill {

namespace {

std::optional<int> g_depthForTests;

int screenDepth(const QWidget* window)
{
    if (g_depthForTests)
        return *g_depthForTests;
    // With no screen at all the depth is 0, which screenColours turns into 1 colour, and
    // openEditor refuses.
    const QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->depth() : 0;
}

} // namespace

void setScreenDepthForTests(std::optional<int> bitsPerPixel)
{
    g_depthForTests = bitsPerPixel;
}

double screenColours(const QWidget* window)
{
    // Qt reports the bits of all planes together, so one plane of that depth.
    return std::pow(2.0, screenDepth(window));
}

Result<EditorContext> readEditorContext(const PixDocument& document, int frameNumber, const Palette& palette, int gamma)
{
    Result<IndexedImage> frame = document.frame(frameNumber);
    if (!frame)
        return frame.failure();
    // Gamma is taken out of the palette and carried beside it, so the colours are not corrected
    // twice.
    return EditorContext{document.path(),
                         frameNumber,
                         document.frameName(frameNumber),
                         std::move(frame).value(),
                         palette.withGamma(0),
                         gamma};
}

bool openEditor(QWidget* parent, const EditorContext& context)
{
    // A depth of 8 gives exactly 256 and is refused; 16 gives 65536 and passes.
    if (screenColours(parent) <= 256) {
        showStop(parent, QStringLiteral("You must be running Windows in 16bit colour (or higher) to run this editor."));
        return false;
    }
    // Unlike the refusal above, an empty frame returns without a message.
    if (context.frame.isNull())
        return false;
    EditorWindow editor(context, parent);
    editor.run();
    return true;
}

} // namespace quill
