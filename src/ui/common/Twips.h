#pragma once

#include <QRect>
#include <QWidget>

namespace quill {

// Windows were designed in twips, 15 to a pixel at the usual 96 dpi.
inline constexpr int kTwipsPerPixel = 15;

constexpr int px(int twips)
{
    return twips / kTwipsPerPixel;
}

inline void placeTwips(QWidget* widget, int left, int top, int width, int height)
{
    widget->setGeometry(px(left), px(top), px(width), px(height));
}

// Dialogs centre themselves on the screen when loaded and have a fixed size.
void centreOnScreen(QWidget* window);
void makeFixedDialog(QWidget* window, int widthTwips, int heightTwips);

} // namespace quill
