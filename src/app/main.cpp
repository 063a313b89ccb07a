#include "app/ProcessMemory.h"
#include "ui/game/GameLocator.h"
#include "ui/common/AppState.h"
#include "ui/main/MainWindow.h"
#include "ui/common/FontWarmUp.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QTimer>
#include <QWidget>

// Windows builds have no Qt Svg and take a PNG drawn from the same SVG.
#ifndef QUILLMARK_WINDOW_ICON
#define QUILLMARK_WINDOW_ICON ":/icons/quillmark.svg"
#endif

namespace {

// The window icon is drawn from its picture (an SVG on Linux), which the
// first frame does not need: the main window takes it once it has been
// painted. A window shown before that (the questions asked when the game is
// not found) takes it as it is shown.
class WindowIcon : public QObject {
public:
    WindowIcon() { qApp->installEventFilter(this); }
    void setMainWindow(const QWidget* mainWindow) { m_mainWindow = mainWindow; }

    void install()
    {
        if (m_installed)
            return;
        m_installed = true;
        qApp->removeEventFilter(this);
        QApplication::setWindowIcon(QIcon(QStringLiteral(QUILLMARK_WINDOW_ICON)));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched != m_mainWindow && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            install();
        return QObject::eventFilter(watched, event);
    }

private:
    const QWidget* m_mainWindow = nullptr;
    bool m_installed = false;
};

} // namespace

#if defined(QUILLMARK_BENCH_HOOKS)
#include "ui/common/PictureBox.h"

#include <cstdio>
#include <ctime>

namespace {

// For the benchmark's own build of the program (never the installed one):
// with QUILLMARK_QUIT_AFTER_FIRST_PAINT set, once the window's first paint,
// frame included, has reached the screen it prints "first-paint <ns>" on
// CLOCK_MONOTONIC, which the benchmark sets against its own clock taken
// before it started the process, and quits. It is the first of the work the
// window keeps for after its first paint, so none of that is counted. Set to
// "window", the window's first paint is enough, for a start with no file.
class FirstFrameClock : public QObject {
public:
    void watch(quill::MainWindow& form)
    {
        if (!qEnvironmentVariableIsSet("QUILLMARK_QUIT_AFTER_FIRST_PAINT"))
            return;
        m_framePainted = qgetenv("QUILLMARK_QUIT_AFTER_FIRST_PAINT") == "window";
        if (QWidget* picture = form.findChild<QWidget*>(QStringLiteral("StretchImage")))
            picture->installEventFilter(this);
        form.afterFirstPaint([this] {
            m_windowPainted = true;
            reportOnce();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* picture = qobject_cast<quill::StretchImage*>(watched);
        if (event->type() == QEvent::Paint && picture && !picture->picture().isNull() && !m_framePainted) {
            m_framePainted = true;
            // Painted after the window's first paint: reported from the next turn.
            if (m_windowPainted)
                QTimer::singleShot(0, this, [this] { reportOnce(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void reportOnce()
    {
        if (!m_framePainted || m_reported)
            return;
        m_reported = true;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("first-paint %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        std::fflush(stdout);
        QCoreApplication::quit();
    }

    bool m_framePainted = false;
    bool m_windowPainted = false;
    bool m_reported = false;
};

} // namespace
#endif

int main(int argc, char* argv[])
{
    quill::keepEncoderMemoryInHeap();
    quill::FontWarmUp fonts;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmark"));
    QApplication::setOrganizationName(QStringLiteral("Quillmark"));
    // The desktop entry's name lets a Wayland desktop, which ignores window
    // icons, take the installed icon from the entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("quillmark"));

    // Like the old program, everything after the program's name is one file name.
    QStringList args = QApplication::arguments();
    args.removeFirst();

    // The installed icon, built in.
    WindowIcon icon;
#if defined(QUILLMARK_BENCH_HOOKS)
    FirstFrameClock clock;
#endif
    quill::AppState state;
    fonts.wait();
    quill::MainWindow form(state);
#if defined(QUILLMARK_BENCH_HOOKS)
    clock.watch(form);
#endif
    icon.setMainWindow(&form);
    form.afterFirstPaint([&icon] { icon.install(); });
    if (form.load(QApplication::applicationDirPath(), args.join(QLatin1Char(' '))) == quill::StartupOutcome::Quit)
        return 0;
    form.showMaximized();
    return app.exec();
}
