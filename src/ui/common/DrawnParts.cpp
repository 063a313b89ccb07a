#include "ui/common/DrawnParts.h"

#include <QGroupBox>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleOptionFrame>

#include <utility>

namespace quill {

namespace {

// A manila folder on a 16-unit grid, its tab at the top left; the open one
// has its front flap tilted down to the right.
QPixmap drawFolder(int size, bool open)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 16.0, size / 16.0);
    const QColor outline(128, 96, 0);
    painter.setPen(QPen(outline, 1.0));
    QPainterPath back;
    back.moveTo(1.5, 3.5);
    back.lineTo(6.0, 3.5);
    back.lineTo(7.5, 5.0);
    back.lineTo(14.5, 5.0);
    back.lineTo(14.5, 13.5);
    back.lineTo(1.5, 13.5);
    back.closeSubpath();
    painter.setBrush(QColor(230, 190, 60));
    painter.drawPath(back);
    QPainterPath front;
    if (open) {
        front.moveTo(1.5, 13.5);
        front.lineTo(4.0, 7.5);
        front.lineTo(15.5, 7.5);
        front.lineTo(13.0, 13.5);
    } else {
        front.moveTo(1.5, 13.5);
        front.lineTo(1.5, 6.5);
        front.lineTo(14.5, 6.5);
        front.lineTo(14.5, 13.5);
    }
    front.closeSubpath();
    painter.setBrush(QColor(255, 220, 100));
    painter.drawPath(front);
    return pixmap;
}

// The application's style, but for the border of a frame: the style's own
// title height is kept, so the children stay where they were placed.
class EtchedFrameStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const override
    {
        if (element != PE_FrameGroupBox)
            return QProxyStyle::drawPrimitive(element, option, painter, widget);
        const int titleHeight = option->fontMetrics.height();
        const QRect frame = option->rect.adjusted(0, titleHeight / 2, -2, -2);
        // The top edge leaves room for the title, which the style writes at the left.
        const auto* box = qobject_cast<const QGroupBox*>(widget);
        const int gap = box && !box->title().isEmpty() ? option->fontMetrics.horizontalAdvance(box->title()) + 4 : 0;
        painter->save();
        for (const auto& [role, shift] : {std::pair{QPalette::Dark, 0}, std::pair{QPalette::Light, 1}}) {
            const QRect r = frame.translated(shift, shift);
            painter->setPen(option->palette.color(role));
            painter->drawLine(r.left(), r.top(), r.left(), r.bottom());
            painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
            painter->drawLine(r.right(), r.top(), r.right(), r.bottom());
            if (r.left() + gap < r.right())
                painter->drawLine(r.left() + gap, r.top(), r.right(), r.top());
        }
        painter->restore();
    }
};

} // namespace

void useEtchedFrame(QGroupBox* frame)
{
    auto* style = new EtchedFrameStyle;
    style->setParent(frame);
    frame->setStyle(style);
}

QIcon folderIcon(bool open)
{
    QIcon icon;
    for (const int size : {16, 24, 32})
        icon.addPixmap(drawFolder(size, open));
    return icon;
}

} // namespace quill
