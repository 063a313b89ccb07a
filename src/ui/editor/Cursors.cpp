/*
 * Draws the editor's mouse cursors and its window icon in code with QPainter. A cursor starts with
 * cursorForTool(), which turns a tool into a shape or into nothing; editorCursor() then joins the
 * shape's picture with its hot spot. The hot spot is kept apart from the drawing, so moving a
 * drawing's tip means changing cursorHotSpot() too. The icon is drawn on its own.
 */
#include "ui/editor/ToolPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace quill {

namespace {

constexpr int kCursorSize = 32;

// Cursors are drawn white with a black outline, so they show on dark and
// light pictures alike; the hot spot is the drawing's working point.
QPen outline(double width = 1.0)
{
    return QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The rotation turns the x axis to point up and to the right, so the pencil can be laid out flat
// from its tip at (0, 0). The translation puts that tip at (0.5, 16), inside pixel (0, 16), which
// is the hot spot.
void drawPencilCursor(QPainter& p)
{
    p.translate(0.5, 16);
    p.rotate(-45);
    p.setPen(outline());
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(5, -2.5), QPointF(16, -2.5), QPointF(16, 2.5), QPointF(5, 2.5)}));
    p.drawLine(QPointF(5, -2.5), QPointF(5, 2.5));
    p.setBrush(Qt::black);
    p.drawRect(QRectF(16, -2.5, 3, 5));
    p.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(2.5, -1.2), QPointF(2.5, 1.2)}));
}

void drawDropperCursor(QPainter& p)
{
    p.translate(0.5, 14);
    p.rotate(-45);
    p.setPen(outline());
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2, -1.5, 12, 3));
    p.drawLine(QPointF(0, 0), QPointF(2, 0));
    p.setBrush(Qt::black);
    p.drawRect(QRectF(14, -3.5, 2, 7));
    p.drawEllipse(QRectF(16, -3.5, 6, 7));
}

void drawCrosshairCursor(QPainter& p)
{
    // Without antialiasing the one-pixel lines stay crisp instead of spreading over two rows.
    p.setRenderHint(QPainter::Antialiasing, false);
    const int centre = 15;
    // The wide white pass must come first: the thin black lines then cover its middle and leave a
    // white edge. With grow 1 the left arm is drawn from 0 to 13, with grow 0 from 1 to 12, so
    // white also shows past the black ends.
    for (const auto& [pen, grow] : {std::pair{QPen(Qt::white, 3), 1}, std::pair{QPen(Qt::black, 1), 0}}) {
        p.setPen(pen);
        p.drawLine(centre, 1 - grow, centre, centre - 3 + grow);
        p.drawLine(centre, centre + 3 - grow, centre, 29 + grow);
        p.drawLine(1 - grow, centre, centre - 3 + grow, centre);
        p.drawLine(centre + 3 - grow, centre, 29 + grow, centre);
    }
    p.setPen(Qt::black);
    p.drawPoint(centre, centre);
}

void drawPaintCanCursor(QPainter& p)
{
    // The paint runs down from the can's lip to the hot spot at its tip.
    p.setPen(outline());
    p.setBrush(Qt::black);
    QPainterPath drip;
    drip.moveTo(3, 15.5);
    drip.cubicTo(1, 13, 4, 11, 8, 9);
    drip.lineTo(10, 11);
    drip.cubicTo(6, 12, 4, 13, 3, 15.5);
    p.drawPath(drip);
    // The drip is drawn before this transform, in plain image coordinates; from here on the can
    // has its own origin at (18, 14).
    p.translate(18, 14);
    p.rotate(-35);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(-6, -5, 12, 12));
    p.drawEllipse(QRectF(-6, -7.5, 12, 5));
    // Arc angles count in sixteenths of a degree, so this is the upper half of a circle.
    p.drawArc(QRectF(-4, -11, 8, 8), 0, 180 * 16);
}

} // namespace

QPoint cursorHotSpot(EditorCursor which)
{
    switch (which) {
    case EditorCursor::Pencil: return {0, 16};
    case EditorCursor::Dropper: return {0, 14};
    case EditorCursor::Crosshair: return {15, 15};
    case EditorCursor::PaintCan: return {3, 15};
    }
    return {};
}

QImage cursorPicture(EditorCursor which)
{
    QImage image(kCursorSize, kCursorSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before painting.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    switch (which) {
    case EditorCursor::Pencil: drawPencilCursor(p); break;
    case EditorCursor::Dropper: drawDropperCursor(p); break;
    case EditorCursor::Crosshair: drawCrosshairCursor(p); break;
    case EditorCursor::PaintCan: drawPaintCanCursor(p); break;
    }
    return image;
}

QCursor editorCursor(EditorCursor which)
{
    const QPoint hot = cursorHotSpot(which);
    return QCursor(QPixmap::fromImage(cursorPicture(which)), hot.x(), hot.y());
}

std::optional<EditorCursor> cursorForTool(ToolKind tool)
{
    switch (tool) {
    case ToolKind::Pencil: return EditorCursor::Pencil;
    case ToolKind::ColourPicker: return EditorCursor::Dropper;
    // toolButtonClicked() goes back to the former tool after a zoom, so the cursor stays as well.
    case ToolKind::Zoom: return std::nullopt;
    case ToolKind::Fill: return EditorCursor::PaintCan;
    case ToolKind::Selection:
    case ToolKind::Text:
    case ToolKind::Line:
    case ToolKind::Rectangle: return EditorCursor::Crosshair;
    }
    return std::nullopt;
}

QIcon editorIcon()
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const QColor cells[] = {QColor(200, 30, 30), QColor(240, 200, 20), QColor(40, 160, 60), QColor(30, 80, 220),
                            QColor(120, 40, 160), QColor(250, 250, 250), QColor(90, 90, 90), QColor(0, 0, 0)};
    // Four cells to a row: k = 5 lands at x = 9, y = 22.
    for (int k = 0; k < 8; ++k)
        p.fillRect(2 + (k % 4) * 7, 14 + (k / 4) * 8, 7, 8, cells[k]);
    p.setPen(Qt::black);
    p.drawRect(2, 14, 27, 15);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(6, 24);
    p.rotate(-45);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(250, 210, 40));
    p.drawRect(QRectF(5, -3, 17, 6));
    p.setBrush(QColor(235, 130, 150));
    p.drawRect(QRectF(22, -3, 4, 6));
    p.setBrush(QColor(225, 185, 130));
    p.drawPolygon(QPolygonF({QPointF(5, -3), QPointF(5, 3), QPointF(-2, 0)}));
    return QIcon(QPixmap::fromImage(image));
}

} // namespace quill
