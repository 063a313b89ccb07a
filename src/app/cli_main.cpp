#include "app/ProcessMemory.h"
#include "app/Cli.h"
#include "app/CliStreams.h"

#include <QCoreApplication>

#include <cstdio>

#if defined(QUILLMARK_FAULT_HOOKS)
#include "FaultHooks.h"
#endif

namespace {

std::FILE* g_errors = stderr;

// Qt's own notices are not for the user of a script: a failure reaches the
// user as the command's one line. Only Qt's fatal and critical messages,
// which end or endanger the run, are shown, in the command's form.
void showOnlySeriousMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(g_errors, "quillmark-cli: %s\n", message.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char* argv[])
{
    quill::keepEncoderMemoryInHeap();
    quill::prepareStandardStreams();
    g_errors = quill::ownErrorStream();
    qInstallMessageHandler(showOnlySeriousMessages);
    QCoreApplication app(argc, argv);
    // The same names as the windowed program, so an installed pair shares its
    // per-user folder (and so its configuration).
    QCoreApplication::setApplicationName(QStringLiteral("Quillmark"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmark"));
#if defined(QUILLMARK_FAULT_HOOKS)
    quill::test::installCrashHook();
#endif
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return quill::runCli(args, stdout, g_errors);
}
