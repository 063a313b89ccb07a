#include "game/GameLocator.h"
#include "main/AppState.h"
#include "main/Form1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmark"));
    QApplication::setOrganizationName(QStringLiteral("Quillmark"));

    // Like the old program, everything after the program's name is one file name.
    QStringList args = QApplication::arguments();
    args.removeFirst();

    quill::AppState state;
    quill::Form1 form(state);
    if (form.load(QApplication::applicationDirPath(), args.join(QLatin1Char(' '))) == quill::StartupOutcome::Quit)
        return 0;
    form.showMaximized();
    return app.exec();
}
