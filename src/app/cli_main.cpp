#include "app/Cli.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The same names as the windowed program, so an installed pair shares its
    // per-user folder (and so its configuration).
    QCoreApplication::setApplicationName(QStringLiteral("Quillmark"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmark"));
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return quill::runCli(args, stdout, stderr);
}
