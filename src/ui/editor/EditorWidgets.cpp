/*
 * Holds the small widgets the editor window is built from: bordered boxes, the scrolling viewport,
 * the canvas, the selection frame, the swatches, the palette strip and the tool buttons. They
 * paint a picture or colour handed to them and report mouse input as signals, while the editing
 * itself is done by whoever connects to those signals. Button codes in the signals come from
 * buttonCode(). The viewport moves its content only through the scroll bars it was given.
 */
#include "ui/editor/EditorWidgets.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace quill {

BorderedBox::BorderedBox(QWidget* parent) : QFrame(parent), m_inner(new QWidget(this))
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(kBorder);
}

void BorderedBox::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    m_inner->setGeometry(contentsRect());
}

void Viewport::setScrollBars(QScrollBar* horizontal, QScrollBar* vertical)
{
    m_horizontal = horizontal;
    m_vertical = vertical;
}

Viewport::Viewport(QWidget* parent) : BorderedBox(parent)
{
    // This covers the empty area around the canvas; the canvas has to be added with its own
    // takeWheelFrom() call.
    takeWheelFrom(inner());
}

void Viewport::wheelEvent(QWheelEvent* event)
{
    // An event that moved no bar is left unaccepted, so Qt can offer it to the parent.
    event->setAccepted(scroll(*event));
}

bool Viewport::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel && scroll(*static_cast<QWheelEvent*>(event)))
        return true;
    return BorderedBox::eventFilter(watched, event);
}

// Returns whether an enabled bar took the event, even if that bar was already at its end. With 3
// scroll lines and a single step of 3, a notch of 120 moves 120 * 3 * 3 / 120 = 9 pixels; turning
// the wheel away gives a positive angle and lowers the value. Dividing last keeps small angles
// from being rounded to nothing too early.
bool Viewport::scroll(const QWheelEvent& event)
{
    QPoint delta = event.angleDelta();
    if (event.modifiers() & Qt::ShiftModifier && delta.x() == 0)
        delta = QPoint(delta.y(), 0);
    // One notch of the wheel moves as far as three small steps of the bar.
    const auto move = [](QScrollBar* bar, int angle) {
        if (!bar || !bar->isEnabled() || angle == 0)
            return false;
        bar->setValue(bar->value() - angle * QApplication::wheelScrollLines() * bar->singleStep() / 120);
        return true;
    };
    // Both moves run before the results are joined; calling them inside the || would skip the
    // horizontal one after a vertical move.
    const bool vertical = move(m_vertical, delta.y());
    const bool horizontal = move(m_horizontal, delta.x());
    return vertical || horizontal;
}

int buttonCode(Qt::MouseButtons buttons)
{
    return (buttons & Qt::LeftButton ? 1 : 0) + (buttons & Qt::RightButton ? 2 : 0) + (buttons & Qt::MiddleButton ? 4 : 0);
}

Canvas::Canvas(QWidget* parent) : QWidget(parent)
{
    // Without tracking Qt sends moves only while a button is held, and hovering would go
    // unreported.
    setMouseTracking(true);
    // Qt then does not clear the background first. That works because setPicture() keeps the
    // widget at the picture's size, so painting covers it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Canvas::setPicture(QImage picture)
{
    m_picture = std::move(picture);
    resize(m_picture.size());
    // A resize to the same size repaints nothing, so the repaint is asked for here.
    update();
}

void Canvas::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.drawImage(event->rect().topLeft(), m_picture, event->rect());
}

void Canvas::mousePressEvent(QMouseEvent* event)
{
    emit mouseDown(buttonCode(event->button()), event->position());
}

void Canvas::mouseMoveEvent(QMouseEvent* event)
{
    // A move has no button that caused it, so the held ones are sent: left and right together give
    // 3. Press and release send just the button that changed.
    emit mouseMove(buttonCode(event->buttons()), event->position());
}

void Canvas::mouseReleaseEvent(QMouseEvent* event)
{
    emit mouseUp(buttonCode(event->button()), event->position());
}

Selector::Selector(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void Selector::paintEvent(QPaintEvent*)
{
    // Black dots on white gaps show on every colour of the picture.
    QPainter painter(this);
    // An outline one pixel wide reaches a pixel beyond the given width and height, so the frame is
    // shrunk to keep its right and bottom edges visible.
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(frame);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.drawRect(frame);
}

Swatch::Swatch(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(BorderedBox::kBorder);
}

void Swatch::setColour(QRgb colour)
{
    m_colour = colour | 0xFF000000u;
    update();
}

void Swatch::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(contentsRect(), QColor::fromRgb(m_colour));
    // Two painters may not be active on one widget, so this one ends before QFrame draws the
    // border.
    painter.end();
    QFrame::paintEvent(event);
}

void Swatch::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

PaletteStrip::PaletteStrip(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(BorderedBox::kBorder);
}

void PaletteStrip::setPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

void PaletteStrip::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setClipRect(contentsRect());
    painter.drawImage(insideOrigin(), m_picture);
    painter.end();
    QFrame::paintEvent(event);
}

void PaletteStrip::mousePressEvent(QMouseEvent* event)
{
    // With a two-pixel border a press at (12, 7) is reported as (10, 5).
    emit mouseDown(buttonCode(event->button()), event->position().toPoint() - insideOrigin());
}

ToolButton::ToolButton(QWidget* parent) : QWidget(parent) {}

void ToolButton::setPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

void ToolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_picture);
}

void ToolButton::mousePressEvent(QMouseEvent* event)
{
    // A press of another button while the left is held clears the flag and so cancels the click.
    m_down = event->button() == Qt::LeftButton;
}

void ToolButton::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = m_down && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // Cleared before the signal, because a receiver may run its own event loop, as the zoom menu
    // does.
    m_down = false;
    if (click)
        emit clicked();
}

} // namespace quill
