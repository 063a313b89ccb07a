/*
 * Paints the tool buttons in code, from the bottom layer up: flat face, stipple when pressed,
 * bevel, then the tool's glyph clipped to the area inside the bevel. One painter passes through
 * all the glyph functions, so those that move or turn the axes save and restore it, while pens,
 * brushes and smoothing are set afresh by whoever needs them.
 */
#include "ui/editor/ToolPictures.h"

#include <QPainter>
#include <QPainterPath>

namespace quill {

namespace {

const QColor kFace(192, 192, 192);
const QColor kShadow(128, 128, 128);
const QColor kOutline(0, 0, 0);

// The glyphs are drawn on a 25 x 25 grid, pixel edges on whole numbers.
void drawPencil(QPainter& p)
{
    p.save();
    // The origin moves to the grid's centre and the x axis then points up and to the right, so the
    // pencil can be laid out flat. Its point at (-9.5, 0) lands near (5.8, 19.2), at the lower
    // left.
    p.translate(12.5, 12.5);
    p.rotate(-45);
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(250, 210, 40));
    p.drawRect(QRectF(-4, -2.5, 10, 5));
    p.setBrush(QColor(235, 130, 150));
    p.drawRect(QRectF(6, -2.5, 3.5, 5));
    p.setBrush(QColor(225, 185, 130));
    p.drawPolygon(QPolygonF({QPointF(-4, -2.5), QPointF(-4, 2.5), QPointF(-9.5, 0)}));
    // Drawn last, so the dark point lies over the end of the wood.
    p.setBrush(kOutline);
    p.drawPolygon(QPolygonF({QPointF(-7.5, -1), QPointF(-7.5, 1), QPointF(-9.5, 0)}));
    p.restore();
}

void drawDropper(QPainter& p)
{
    // Same turned axes as the pencil: negative x is the tip at the lower left, positive x the bulb
    // at the upper right.
    p.save();
    p.translate(12.5, 12.5);
    p.rotate(-45);
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(170, 220, 245));
    p.drawRect(QRectF(-8, -1.5, 11, 3));
    p.setBrush(QColor(60, 60, 60));
    p.drawRect(QRectF(3, -3, 1.5, 6));
    p.drawEllipse(QRectF(4.5, -3.5, 6, 7));
    p.drawLine(QPointF(-8, 0), QPointF(-10.5, 0));
    p.restore();
}

void drawMagnifier(QPainter& p)
{
    p.setPen(QPen(QColor(110, 70, 30), 3.5, Qt::SolidLine, Qt::RoundCap));
    // The handle comes before the lens, whose fill and outline then cover its rounded inner end.
    p.drawLine(QPointF(14.5, 14.5), QPointF(20.5, 20.5));
    p.setPen(QPen(kOutline, 2));
    p.setBrush(QColor(200, 235, 255));
    p.drawEllipse(QPointF(10, 10), 5.5, 5.5);
    p.setPen(QPen(Qt::white, 1.2));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so this
    // runs from 100 to 170 degrees, a glint at the upper left.
    p.drawArc(QRectF(6.5, 6.5, 7, 7), 100 * 16, 70 * 16);
}

void drawDottedFrame(QPainter& p)
{
    // Smoothing would smear each dot over its neighbours and close the gaps left by the steps of
    // two.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(kOutline);
    for (int x = 4; x <= 20; x += 2) {
        p.drawPoint(x, 6);
        p.drawPoint(x, 18);
    }
    for (int y = 6; y <= 18; y += 2) {
        p.drawPoint(4, y);
        p.drawPoint(20, y);
    }
}

void drawPaintCan(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 80, 220));
    QPainterPath stream;
    stream.moveTo(8, 9);
    stream.cubicTo(4, 12, 6, 16, 5, 19);
    stream.lineTo(7, 19);
    stream.cubicTo(8, 15, 7, 13, 10, 11);
    p.drawPath(stream);
    p.drawEllipse(QRectF(2.5, 18.5, 8, 3));
    // The can is painted after the stream, so it hides the stream's upper end where they overlap.
    p.save();
    p.translate(15, 11);
    p.rotate(-35);
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(175, 175, 185));
    p.drawRect(QRectF(-5, -5, 10, 11));
    p.setBrush(QColor(30, 80, 220));
    p.drawEllipse(QRectF(-5, -7, 10, 4));
    p.restore();
}

void drawLetterA(QPainter& p)
{
    p.setPen(QPen(kOutline, 2.2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawPolyline(QPolygonF({QPointF(6, 20), QPointF(12.5, 4.5), QPointF(19, 20)}));
    p.drawLine(QPointF(8.5, 14.5), QPointF(16.5, 14.5));
}

void drawDiagonal(QPainter& p)
{
    p.setPen(QPen(kOutline, 2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(5, 20), QPointF(20, 5));
}

void drawRectangle(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(kOutline, 1));
    p.setBrush(Qt::NoBrush);
    // A one-pixel pen makes drawRect cover one column and one row more than its size: this frame
    // spans columns 4 to 20, the next 5 to 19, and together they form a border two pixels thick.
    p.drawRect(4, 7, 16, 11);
    p.drawRect(5, 8, 14, 9);
}

void drawGlyph(QPainter& p, ToolKind tool)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    switch (tool) {
    case ToolKind::Pencil: drawPencil(p); break;
    case ToolKind::ColourPicker: drawDropper(p); break;
    case ToolKind::Zoom: drawMagnifier(p); break;
    case ToolKind::Selection: drawDottedFrame(p); break;
    case ToolKind::Fill: drawPaintCan(p); break;
    case ToolKind::Text: drawLetterA(p); break;
    case ToolKind::Line: drawDiagonal(p); break;
    case ToolKind::Rectangle: drawRectangle(p); break;
    }
}

// The old toolkit's two-line bevel: light top-left and dark bottom-right for
// a raised button, the other way round for a pressed one.
void drawBevel(QPainter& p, bool pressed)
{
    // The last row and column are 24. The top-left lines stop at 23, which leaves the corners
    // (24,0) and (0,24) to the bottom-right colour.
    const int last = kToolPictureSize - 1;
    const QColor outerTopLeft = pressed ? kOutline : Qt::white;
    const QColor innerTopLeft = pressed ? kShadow : kFace;
    const QColor outerBottomRight = pressed ? Qt::white : kOutline;
    const QColor innerBottomRight = pressed ? kFace : kShadow;
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(outerTopLeft);
    p.drawLine(0, 0, last - 1, 0);
    p.drawLine(0, 0, 0, last - 1);
    p.setPen(innerTopLeft);
    p.drawLine(1, 1, last - 2, 1);
    p.drawLine(1, 1, 1, last - 2);
    p.setPen(outerBottomRight);
    p.drawLine(0, last, last, last);
    p.drawLine(last, 0, last, last);
    p.setPen(innerBottomRight);
    p.drawLine(1, last - 1, last - 1, last - 1);
    p.drawLine(last - 1, 1, last - 1, last - 1);
}

void drawStipple(QImage& image)
{
    // Starting at 2 and ending at 22 keeps the checkerboard off the two bevel lines on each side.
    for (int y = 2; y < kToolPictureSize - 2; ++y)
        for (int x = 2; x < kToolPictureSize - 2; ++x)
            if ((x + y) % 2 == 0)
                image.setPixel(x, y, qRgb(255, 255, 255));
}

} // namespace

QImage toolPicture(ToolKind tool, bool pressed)
{
    QImage image(kToolPictureSize, kToolPictureSize, QImage::Format_RGB32);
    image.fill(kFace);
    // The stipple writes straight into the image, so it is done before a painter opens on it, and
    // the glyph later lies on top.
    if (pressed)
        drawStipple(image);
    QPainter p(&image);
    drawBevel(p, pressed);
    // Set before the shift below, so the clip stays in place while a pressed glyph moves, and the
    // glyph cannot run over the bevel.
    p.setClipRect(2, 2, kToolPictureSize - 4, kToolPictureSize - 4);
    if (pressed)
        p.translate(1, 1);
    drawGlyph(p, tool);
    return image;
}

} // namespace quill
