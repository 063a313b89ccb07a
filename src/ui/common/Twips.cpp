/*
 * Centres a window on its screen and gives dialogs a fixed size and application modality.
 */
#include "ui/common/Twips.h"

#include <QGuiApplication>
#include <QScreen>

namespace quill {

void centreOnScreen(QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    // Adding the screen's origin keeps this right on a second screen; the window needs its final
    // size first.
    window->move(area.x() + area.width() / 2 - window->width() / 2, area.y() + area.height() / 2 - window->height() / 2);
}

void makeFixedDialog(QWidget* window, int widthTwips, int heightTwips)
{
    // Changing the flags hides a visible window, so call this before showing it.
    window->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    window->setFixedSize(px(widthTwips), px(heightTwips));
    window->setWindowModality(Qt::ApplicationModal);
}

} // namespace quill
