/*
 * Paints images in widgets and maps a scroll bar onto ranges that may run backwards. Both picture
 * widgets keep their image and pass the exposed rectangle to drawExposed, one at the image's own
 * size and the other stretched over the widget. StretchImage also turns a left press and enough
 * movement into a single drag signal. RangeScrollBar keeps the underlying bar at zero upwards and
 * converts on the way in and out.
 */
#include "ui/common/PictureBox.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>
#include <cstdlib>

namespace quill {

namespace {

// Draws only the picture's pixels under `exposed`, the picture being stretched
// over `shown`: a large frame on show through a small window costs the part
// on the screen, not the whole frame. The part lands where it would if the
// whole picture were drawn, so the pixels are the same.
void drawExposed(QPainter& painter, const QImage& picture, const QRect& shown, const QRect& exposed)
{
    const QRect visible = exposed & shown;
    // Also guards the divisions below: an empty `shown` leaves `visible` empty, so neither scale
    // can be zero.
    if (picture.isNull() || visible.isEmpty())
        return;
    const double scaleX = double(shown.width()) / picture.width();
    const double scaleY = double(shown.height()) / picture.height();
    const QPoint from = visible.topLeft() - shown.topLeft();
    const QPoint to = visible.bottomRight() - shown.topLeft() + QPoint(1, 1);
    // Rounds outwards to whole source pixels. With 100 columns shown over 400 the scale is 4;
    // exposed columns 10 to 21 give from 10 and to 22, hence source columns 2 to 5, drawn over 8
    // up to 24. QRect's corners are inclusive, hence the added and subtracted ones.
    const QRect source = QRect(QPoint(int(std::floor(from.x() / scaleX)), int(std::floor(from.y() / scaleY))),
                               QPoint(int(std::ceil(to.x() / scaleX)) - 1, int(std::ceil(to.y() / scaleY)) - 1)) &
                         picture.rect();
    const QRectF target(shown.left() + source.left() * scaleX, shown.top() + source.top() * scaleY, source.width() * scaleX,
                        source.height() * scaleY);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, picture, QRectF(source));
}

} // namespace

void PictureBox::setPicture(const QImage& picture)
{
    m_picture = picture;
    resize(picture.size());
    // A picture of the same size causes no resize, so the repaint has to be asked for.
    update();
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    drawExposed(painter, m_picture, m_picture.rect(), event->rect());
}

void StretchImage::setPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

void StretchImage::paintEvent(QPaintEvent* event)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    drawExposed(painter, m_picture, rect(), event->rect());
}

void StretchImage::mousePressEvent(QMouseEvent* event)
{
    // Any new press forgets the old one, so a right press while the left button is held ends the
    // pending drag.
    m_leftPressedAt.reset();
    if (event->button() == Qt::LeftButton)
        m_leftPressedAt = event->position().toPoint();
    emit pressed(event->button(), event->globalPosition().toPoint());
    QWidget::mousePressEvent(event);
}

void StretchImage::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    if (!m_leftPressedAt || !(event->buttons() & Qt::LeftButton))
        return;
    if ((event->position().toPoint() - *m_leftPressedAt).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before the signal, so one press starts at most one drag even if a slot runs its own
    // event loop.
    m_leftPressedAt.reset();
    emit dragStarted();
}

RangeScrollBar::RangeScrollBar(Qt::Orientation orientation, int minimum, int maximum, QWidget* parent)
    : QScrollBar(orientation, parent), m_minimum(minimum), m_maximum(maximum)
{
    // Reads the limits through rangeValue, so the initialiser list must have set them already.
    setRangeLimits(minimum, maximum);
    connect(this, &QScrollBar::valueChanged, this, [this] { emit rangeValueChanged(rangeValue()); });
}

void RangeScrollBar::setRangeLimits(int minimum, int maximum)
{
    // Taken under the old limits and put back under the new ones, where the bar clamps it if it no
    // longer fits. Signals are blocked, so callers are not told of a clamped value.
    const int value = rangeValue();
    m_minimum = minimum;
    m_maximum = maximum;
    const QSignalBlocker blocker(this);
    setRange(0, std::abs(maximum - minimum));
    setRangeValue(value);
}

int RangeScrollBar::rangeValue() const
{
    // With limits 10 and 2 the bar runs from 0 to 8, and position 3 reads as 10 - 3 = 7.
    // setRangeValue reverses this: 7 goes back to position 3.
    return m_maximum >= m_minimum ? m_minimum + value() : m_minimum - value();
}

void RangeScrollBar::setRangeValue(int newValue)
{
    setValue(m_maximum >= m_minimum ? newValue - m_minimum : m_minimum - newValue);
}

} // namespace quill
