#pragma once

#include "core/pix/IndexOps.h"

#include <QPointF>
#include <QRect>

#include <optional>

namespace quill {

// The tools by number, as the tool bar lays them out (button index - 16).
enum class ToolKind { Pencil = 0, ColourPicker = 1, Zoom = 2, Selection = 3, Fill = 4, Text = 5, Line = 6, Rectangle = 7 };
inline constexpr int kToolCount = 8;

// Mouse buttons as the canvas reports them: 1 left, 2 right, 4 middle, summed
// while several are held; a move with no button held has 0.
inline constexpr int kLeftButton = 1;
inline constexpr int kRightButton = 2;
inline constexpr int kMiddleButton = 4;

enum class MouseSide { Left, Right };

// Only one button alone draws: the left with the left colour, the right with the right one.
std::optional<MouseSide> drawingSide(int buttons);

// One event on the canvas, in canvas pixels from its top-left corner
// (scrolling moves the canvas, not these coordinates).
struct CanvasEvent {
    int buttons = 0;
    QPointF position;
};

// What the tools may touch of the editor.
class ToolHost {
public:
    virtual IndexedImage& workingPicture() = 0; // the indices at 1:1 that every tool paints on
    virtual int zoomFactor() const = 0;
    // The drawing colours are palette entries.
    virtual quint8 drawingIndex(MouseSide side) const = 0;
    virtual void setDrawingIndex(MouseSide side, quint8 index) = 0;
    // The entries that stop the fill.
    virtual const PaletteEntries& fillBoundary() const = 0;
    // Shows the working picture on the canvas at the zoom factor.
    virtual void redrawCanvas() = 0;
    // The dotted frame on the canvas, in canvas pixels.
    virtual void showSelector(const QRect& frame) = 0;
    virtual void hideSelector() = 0;
    virtual bool selectorShown() const = 0;

protected:
    ~ToolHost() = default;
};

// A tool's answer to the canvas's mouse. The editor itself marks the image as
// changed and takes the undo snapshot before a tool sees a press or a move.
class Tool {
public:
    virtual ~Tool() = default;
    virtual void mouseDown(ToolHost& host, const CanvasEvent& event) = 0;
    virtual void mouseMove(ToolHost& host, const CanvasEvent& event) = 0;
    virtual void mouseUp(ToolHost&, const CanvasEvent&) {}
};

// The tools that can be selected but do nothing on the canvas (zoom, text,
// line, rectangle).
class InertTool : public Tool {
public:
    void mouseDown(ToolHost&, const CanvasEvent&) override {}
    void mouseMove(ToolHost&, const CanvasEvent&) override {}
};

} // namespace quill
