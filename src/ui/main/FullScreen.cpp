#include "ui/main/FullScreen.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

namespace quill {

FullScreen::FullScreen(const QImage& picture, QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FullScreen"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::black);
    setPalette(colours);
    setCursor(Qt::ArrowCursor);

    m_picture = new PictureBox(this);
    m_picture->setObjectName(QStringLiteral("Picture1"));
    m_picture->setPicture(picture);
    m_picture->setEnabled(false);
    // A click on the picture counts as a click on the window.
    m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool FullScreen::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show || event->type() == QEvent::Resize)
        centrePicture();
    return QWidget::event(event);
}

void FullScreen::centrePicture()
{
    const QScreen* shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
    const QSize area = shownOn ? shownOn->size() : size();
    m_picture->move(area.width() / 2 - m_picture->width() / 2, area.height() / 2 - m_picture->height() / 2);
}

void FullScreen::keyPressEvent(QKeyEvent*)
{
    close();
}

void FullScreen::mousePressEvent(QMouseEvent*)
{
    close();
}

} // namespace quill
