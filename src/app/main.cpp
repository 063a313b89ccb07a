#include "ui/game/GameLocator.h"
#include "core/game/AppState.h"
#include "ui/main/Form1.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QTimer>

#if defined(QUILLMARK_BENCH_HOOKS)
namespace {

// For the benchmark's own build of the program (never the installed one):
// with QUILLMARK_QUIT_AFTER_FIRST_PAINT set, it ends as soon as the frame has
// been painted once, for the start-up measure.
class QuitAfterFirstPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return QObject::eventFilter(watched, event);
    }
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
