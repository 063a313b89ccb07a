/*
 * Builds the window fonts afresh on each call; boldFont() starts from regularFont(), so a change
 * of family or size there reaches both.
 */
#include "main/WindowFonts.h"

#include <QStringList>

namespace quill {

QFont regularFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Sans Serif")});
    font.setPointSizeF(8.25);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont boldFont()
{
    QFont font = regularFont();
    font.setBold(true);
    return font;
}

} // namespace quill
