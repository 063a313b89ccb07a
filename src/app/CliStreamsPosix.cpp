/*
 * Keeps the command's own messages apart from what libraries write to standard error, and reads
 * standard input up to a limit. The order in ownErrorStream matters: the real standard error is
 * duplicated before /dev/null is put over it, or no way to it would be left. A failure before that
 * replacement returns stderr, which still leads where it did.
 */
#include "app/CliStreams.h"

#include <QFile>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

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

namespace quill {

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

// Standard output takes bytes as they are already.
void prepareStandardStreams() {}

Result<QByteArray> readStandardInput(qint64 limit)
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return Error{QStringLiteral("Cannot read standard input: %1").arg(in.errorString())};
    QByteArray bytes;
    constexpr qint64 kChunk = qint64(1) << 20;
    while (bytes.size() < limit) {
        // Asks for no more than is left, so the result cannot exceed `limit`. An empty chunk may
        // mean the end or a failure, which is why error() is asked after the loop.
        const QByteArray chunk = in.read(std::min(kChunk, limit - bytes.size()));
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    if (in.error() != QFileDevice::NoError)
        return Error{QStringLiteral("Cannot read standard input: %1").arg(in.errorString())};
    return bytes;
}

} // namespace quill
