#include "ui/common/WindowFonts.h"

#include <QFontMetrics>
#include <QStringList>
#include <QWidget>

namespace quill {

QFont regularFont()
{
    QFont font;
    // Narrow faces first: the controls were sized for the old font's widths.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"), QStringLiteral("Helvetica"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setPointSizeF(8.25);
    // Set outright so a bold window does not make its labels bold too.
    font.setBold(false);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont boldFont()
{
    QFont font = regularFont();
    font.setBold(true);
    return font;
}

void narrowToFit(QWidget* widget, const QString& text, int width)
{
    QString shown = text;
    shown.remove(QLatin1Char('&'));
    QFont font = widget->font();
    for (int stretch = 95; QFontMetrics(font).horizontalAdvance(shown) > width && stretch >= 70; stretch -= 5) {
        font.setStretch(stretch);
        widget->setFont(font);
    }
}

} // namespace quill
