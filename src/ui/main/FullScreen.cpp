#include "ui/main/FullScreen.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

namespace quill {

namespace {

// A frameless tool window above the others: window managers keep tool
// windows (and windows made transient for the main window, as Qt makes a tool
// window with a parent) out of the task bar, and Windows does the same for
// its tool windows. Unlike a window that bypasses the window manager, it
// still gets the keyboard focus, which any key needs to close it.
constexpr Qt::WindowFlags kFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;

QScreen* screenFor(const QWidget* parent)
{
    QScreen* shownOn = parent ? parent->screen() : nullptr;
    return shownOn ? shownOn : QGuiApplication::primaryScreen();
}

} // namespace

FullScreen::FullScreen(const QImage& picture, QWidget* parent) : QWidget(parent, kFlags)
{
    setObjectName(QStringLiteral("FullScreen"));
    // Covering the screen does not wait for a window manager to honour the
    // full-screen state; some never do for a tool window, and without one
    // nothing would.
    if (const QScreen* shownOn = screenFor(parent))
        setGeometry(shownOn->geometry());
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
