#include "ui/common/PictureBox.h"

#include <QMouseEvent>
#include <QPainter>

#include <cstdlib>

namespace quill {

void PictureBox::setPicture(const QImage& picture)
{
    m_picture = picture;
    resize(picture.size());
    update();
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_picture);
}

void StretchImage::setPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

void StretchImage::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(rect(), m_picture);
}

void StretchImage::mousePressEvent(QMouseEvent* event)
{
    emit pressed(event->button(), event->globalPosition().toPoint());
    QWidget::mousePressEvent(event);
}

RangeScrollBar::RangeScrollBar(Qt::Orientation orientation, int minimum, int maximum, QWidget* parent)
    : QScrollBar(orientation, parent), m_minimum(minimum), m_maximum(maximum)
{
    setRangeLimits(minimum, maximum);
    connect(this, &QScrollBar::valueChanged, this, [this] { emit rangeValueChanged(rangeValue()); });
}

void RangeScrollBar::setRangeLimits(int minimum, int maximum)
{
    const int value = rangeValue();
    m_minimum = minimum;
    m_maximum = maximum;
    const QSignalBlocker blocker(this);
    setRange(0, std::abs(maximum - minimum));
    setRangeValue(value);
}

int RangeScrollBar::rangeValue() const
{
    return m_maximum >= m_minimum ? m_minimum + value() : m_minimum - value();
}

void RangeScrollBar::setRangeValue(int newValue)
{
    setValue(m_maximum >= m_minimum ? newValue - m_minimum : m_minimum - newValue);
}

} // namespace quill
