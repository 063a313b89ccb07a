#include "ui/common/PictureBox.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace quill {

namespace {

// Indexed pixels drawn by Qt's painter go through its colour-table fetch a
// row at a time, spread over worker threads it starts on first use once a
// piece is more than a few dozen rows tall. At a whole zoom over opaque
// colours, straight onto the device, the piece is looked up here instead and
// copied: the same pixels, without the threads.
bool drawIndexedPiece(QPainter& painter, const QImage& picture, const QRect& shown, const QRect& visible)
{
    if (picture.format() != QImage::Format_Indexed8 || shown.width() % picture.width() != 0 || shown.height() % picture.height() != 0 ||
        painter.transform().type() > QTransform::TxTranslate || painter.device()->devicePixelRatio() != 1.0)
        return false;
    const QList<QRgb> table = picture.colorTable();
    QRgb colours[256] = {};
    for (qsizetype k = 0; k < std::min<qsizetype>(table.size(), 256); ++k) {
        if (qAlpha(table[k]) != 255)
            return false;
        colours[k] = table[k];
    }
    const int zoomX = shown.width() / picture.width();
    const int zoomY = shown.height() / picture.height();
    QImage piece(visible.size(), QImage::Format_RGB32);
    if (piece.isNull())
        return false;
    // The source column of every target column, found once for all rows.
    std::vector<int> columns(size_t(visible.width()));
    for (int x = 0; x < visible.width(); ++x)
        columns[size_t(x)] = (visible.left() + x - shown.left()) / zoomX;
    for (int y = 0; y < visible.height(); ++y) {
        const uchar* source = picture.constScanLine((visible.top() + y - shown.top()) / zoomY);
        auto* target = reinterpret_cast<QRgb*>(piece.scanLine(y));
        for (int x = 0; x < visible.width(); ++x)
            target[x] = colours[source[columns[size_t(x)]]];
    }
    painter.drawImage(visible.topLeft(), piece);
    return true;
}

// Draws only the picture's pixels under `exposed`, the picture being stretched
// over `shown`: a large frame on show through a small window costs the part
// on the screen, not the whole frame. The part lands where it would if the
// whole picture were drawn, so the pixels are the same.
void drawExposed(QPainter& painter, const QImage& picture, const QRect& shown, const QRect& exposed)
{
    const QRect visible = exposed & shown;
    if (picture.isNull() || visible.isEmpty() || drawIndexedPiece(painter, picture, shown, visible))
        return;
    const double scaleX = double(shown.width()) / picture.width();
    const double scaleY = double(shown.height()) / picture.height();
    const QPoint from = visible.topLeft() - shown.topLeft();
    const QPoint to = visible.bottomRight() - shown.topLeft() + QPoint(1, 1);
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
