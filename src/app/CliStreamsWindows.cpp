#include "app/CliStreams.h"

#include <fcntl.h>
#include <io.h>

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

} // namespace quill
