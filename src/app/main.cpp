#include "ui/game/GameLocator.h"
#include "core/game/AppState.h"
#include "ui/main/Form1.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QTimer>

#if defined(QUILLMARK_BENCH_HOOKS)
#include "ui/common/PictureBox.h"

#include <cstdio>
#include <ctime>

namespace {

// For the benchmark's own build of the program (never the installed one):
// with QUILLMARK_QUIT_AFTER_FIRST_PAINT set, once the frame has been painted
// it prints "first-paint <ns>" on CLOCK_MONOTONIC, which the benchmark reads
// against its own clock taken before it started the process, and quits. The
// line is printed from the event loop's next turn, once the window's paint
// has been flushed, not when the picture's paint begins.
class QuitAfterFirstPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* picture = qobject_cast<quill::StretchImage*>(watched);
        if (!m_done && event->type() == QEvent::Paint && picture && !picture->picture().isNull()) {
            m_done = true;
            QTimer::singleShot(0, qApp, [] {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                std::printf("first-paint %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_done = false;
};

} // namespace
#endif

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmark"));
    QApplication::setOrganizationName(QStringLiteral("Quillmark"));
    // The installed icon, built in; the desktop entry's name lets a Wayland
    // desktop, which ignores window icons, take the same icon from the entry.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quillmark.svg")));
    QGuiApplication::setDesktopFileName(QStringLiteral("quillmark"));

    // Like the old program, everything after the program's name is one file name.
    QStringList args = QApplication::arguments();
    args.removeFirst();

    quill::AppState state;
    quill::Form1 form(state);
    if (form.load(QApplication::applicationDirPath(), args.join(QLatin1Char(' '))) == quill::StartupOutcome::Quit)
        return 0;
#if defined(QUILLMARK_BENCH_HOOKS)
    QuitAfterFirstPaint quitter;
    if (qEnvironmentVariableIsSet("QUILLMARK_QUIT_AFTER_FIRST_PAINT")) {
        if (QWidget* picture = form.findChild<QWidget*>(QStringLiteral("StretchImage")))
            picture->installEventFilter(&quitter);
    }
#endif
    form.showMaximized();
    return app.exec();
}
