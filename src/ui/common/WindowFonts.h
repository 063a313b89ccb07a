#pragma once

#include <QFont>
#include <QString>

class QWidget;

namespace quill {

// The windows were drawn in "MS Sans Serif" 8 points; where that font is
// missing the nearest common sans serif stands in.
QFont regularFont();
QFont boldFont();

// Narrows a control's font, where the face allows it, until `text` fits in
// `width` pixels: the design's captions were measured in a narrower face.
void narrowToFit(QWidget* widget, const QString& text, int width);

} // namespace quill
