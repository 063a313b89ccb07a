#include "app/CliStreams.h"

#include <QString>

#include <algorithm>

#include <fcntl.h>
#include <io.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace quill {

std::FILE* ownErrorStream()
{
    const int own = ::_dup(_fileno(stderr));
    if (own < 0)
        return stderr;
    std::FILE* stream = ::_fdopen(own, "w");
    if (!stream) {
        ::_close(own);
        return stderr;
    }
    const int sink = ::_open("NUL", _O_WRONLY | _O_NOINHERIT);
    if (sink < 0 || ::_dup2(sink, _fileno(stderr)) < 0) {
        if (sink >= 0)
            ::_close(sink);
        std::fclose(stream);
        return stderr;
    }
    ::_close(sink);
    std::setvbuf(stream, nullptr, _IONBF, 0); // as unbuffered as stderr
    return stream;
}

// The C runtime opens the standard streams in text mode, which would turn
// every byte 10 of a picture written into 13 10, and end a picture read at
// its first byte 26.
void prepareStandardStreams()
{
    static_cast<void>(::_setmode(_fileno(stdin), _O_BINARY));
    static_cast<void>(::_setmode(_fileno(stdout), _O_BINARY));
}

// Read through the system's handle: the C runtime reports the end of a pipe
// whose writer has gone (ERROR_BROKEN_PIPE) as a failure, not as its end.
Result<QByteArray> readStandardInput(qint64 limit)
{
    const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    QByteArray bytes;
    if (in == nullptr || in == INVALID_HANDLE_VALUE)
        return bytes; // none given: nothing to read
    constexpr qint64 kChunk = qint64(1) << 20;
    while (bytes.size() < limit) {
        const qsizetype held = bytes.size();
        const DWORD step = DWORD(std::min(kChunk, limit - held));
        bytes.resize(held + qsizetype(step));
        DWORD got = 0;
        const bool read = ::ReadFile(in, bytes.data() + held, step, &got, nullptr);
        bytes.resize(held + qsizetype(got));
        if (!read) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF)
                break;
            return Error{QStringLiteral("Cannot read standard input: system error %1").arg(error)};
        }
        if (got == 0)
            break;
    }
    return bytes;
}

} // namespace quill
