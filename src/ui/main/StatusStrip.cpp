#include "ui/main/StatusStrip.h"

#include <QPainter>

namespace quill {

StatusStrip::StatusStrip(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
}

void StatusStrip::print(const QString& text)
{
    m_lines.append(text);
    setToolTip(m_lines.join(QLatin1Char('\n')));
    update();
}

void StatusStrip::clearMessage()
{
    m_lines.clear();
    setToolTip({});
    update();
}

void StatusStrip::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(2, 0, -2, 0);
    const int lineHeight = fontMetrics().height();
    int top = area.top();
    for (const QString& line : m_lines) {
        painter.drawText(QRect(area.left(), top, area.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        top += lineHeight;
    }
}

} // namespace quill
