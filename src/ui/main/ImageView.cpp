#include "ui/main/ImageView.h"

#include <QApplication>
#include <QStyle>
#include <QWheelEvent>

#include <cmath>

namespace quill {

namespace {

constexpr QColor kLightGrey(192, 192, 192);

// The bar's maximum for a picture `extent` long seen through `visible`
// pixels: the value that puts its far edge at or inside the visible end.
// Rounding to the nearest value, as the old layout did, could leave up to
// a pixel beyond it; rounding down (the values are negative) never does.
int farEdgeMaximum(int visible, int extent)
{
    const int overhang = visible - extent;
    return int(std::floor(overhang / double(ImageView::kScrollUnit)));
}

RangeScrollBar* makeBar(Qt::Orientation orientation, const char* name, QWidget* parent)
{
    auto* bar = new RangeScrollBar(orientation, 1, 400, parent);
    bar->setObjectName(QLatin1String(name));
    bar->setSingleStep(3);
    bar->setPageStep(15);
    bar->setRangeValue(1);
    const int extent = parent->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    bar->resize(orientation == Qt::Vertical ? QSize(extent, 100) : QSize(100, extent));
    bar->hide();
    return bar;
}

} // namespace

ImageView::ImageView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ScrollPic"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kLightGrey);
    setPalette(colours);

    m_stretch = new StretchImage(this);
    m_stretch->setObjectName(QStringLiteral("StretchImage"));
    m_scroll = makeBar(Qt::Vertical, "Scroll", this);
    m_hscroll = makeBar(Qt::Horizontal, "HScroll", this);
    m_block = new QWidget(this);
    m_block->setObjectName(QStringLiteral("Block"));
    m_block->setAutoFillBackground(true);
    m_block->hide();

    connect(m_hscroll, &RangeScrollBar::rangeValueChanged, this, [this](int value) { m_stretch->move(value * kScrollUnit, m_stretch->y()); });
    connect(m_scroll, &RangeScrollBar::rangeValueChanged, this, [this](int value) { m_stretch->move(m_stretch->x(), value * kScrollUnit); });
}

void ImageView::layoutView(const QImage& picture, int zoom, int innerHeight, int containerLeft)
{
    m_stretch->setGeometry(0, 0, picture.width() * zoom, picture.height() * zoom);
    m_stretch->setPicture(picture);

    const int barWidth = m_scroll->width();
    const int barHeight = m_hscroll->height();
    resize(m_stretch->width() + barWidth, m_stretch->height() + barHeight);
    m_scroll->setGeometry(width() - barWidth, 0, barWidth, height() - barHeight);
    m_hscroll->setGeometry(0, height() - barHeight, width() - barWidth, barHeight);

    auto placeBlock = [&] { m_block->setGeometry(m_hscroll->width(), m_scroll->height(), barWidth, barHeight); };

    const bool tooTall = y() + height() > innerHeight;
    if (tooTall) {
        m_scroll->resize(barWidth, innerHeight - y() - barHeight - 4);
        m_hscroll->move(m_hscroll->x(), innerHeight - barHeight - y() - 4);
        placeBlock();
        m_scroll->show();
        m_block->show();
    } else {
        m_scroll->hide();
        m_block->hide();
    }

    const bool tooWide = x() + width() > containerLeft;
    if (tooWide) {
        m_hscroll->resize(containerLeft - x() - barWidth, barHeight);
        m_scroll->move(containerLeft - barWidth - x() + (tooTall ? 0 : 4), m_scroll->y());
        m_hscroll->show();
        resize(containerLeft - x(), height());
        placeBlock();
        m_block->show();
    } else {
        m_hscroll->hide();
        if (!tooTall)
            m_block->hide();
    }

    // Measured against where the bars ended up: the horizontal bar sits 4
    // pixels above the window's edge and covers the picture's last rows, so
    // the picture must scroll up to its top, not to the window's edge.
    if (tooTall)
        m_scroll->setRangeLimits(1, farEdgeMaximum(m_hscroll->isHidden() ? innerHeight - y() - barHeight : m_hscroll->y(),
                                                   m_stretch->height()));
    if (tooWide)
        m_hscroll->setRangeLimits(1, farEdgeMaximum(m_scroll->isHidden() ? width() - barWidth : m_scroll->x(), m_stretch->width()));

    m_scroll->setRangeValue(1);
    m_hscroll->setRangeValue(1);
}

// The wheel pans whichever bar is showing, the vertical one first; with Shift
// or a sideways wheel it pans horizontally.
void ImageView::wheelEvent(QWheelEvent* event)
{
    const bool sideways = event->modifiers() & Qt::ShiftModifier || std::abs(event->angleDelta().x()) > std::abs(event->angleDelta().y());
    RangeScrollBar* bar = (sideways || m_scroll->isHidden()) ? m_hscroll : m_scroll;
    if (bar->isHidden()) {
        event->ignore();
        return;
    }
    QApplication::sendEvent(bar, event);
}

} // namespace quill
