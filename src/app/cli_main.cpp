#include "app/Cli.h"

#include <QCoreApplication>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#if defined(QUILLMARK_FAULT_HOOKS)
#include "FaultHooks.h"
#endif

#if defined(__SANITIZE_ADDRESS__)
#define QUILLMARK_SANITIZED
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLMARK_SANITIZED
#endif
#endif

#if defined(QUILLMARK_SANITIZED)
#include <sanitizer/common_interface_defs.h>

#include <cstdint>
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

// The command's messages get a stream of their own, and standard error
// itself goes to /dev/null: the picture libraries print their complaints
// straight onto it (libpng's "libpng error: ..."), beside the line that
// already says what went wrong.
std::FILE* ownErrorStream()
{
    const int own = ::dup(STDERR_FILENO);
    if (own < 0)
        return stderr;
    std::FILE* stream = ::fdopen(own, "w");
    if (!stream) {
        ::close(own);
        return stderr;
    }
    const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (sink < 0 || ::dup2(sink, STDERR_FILENO) < 0) {
        if (sink >= 0)
            ::close(sink);
        std::fclose(stream);
        return stderr;
    }
    ::close(sink);
    ::fcntl(own, F_SETFD, FD_CLOEXEC);
    std::setvbuf(stream, nullptr, _IONBF, 0); // as unbuffered as stderr
#if defined(QUILLMARK_SANITIZED)
    // The sanitizers' reports still reach the real standard error.
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(own)));
#endif
    return stream;
}

} // namespace

int main(int argc, char* argv[])
{
    g_errors = ownErrorStream();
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
