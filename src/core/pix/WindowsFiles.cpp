/*
 * Turns Windows file calls into the terms the rest of the program uses. A failed call's DWORD code
 * goes through failure, which pairs the system's wording with the nearest errno in one Error. An
 * opened HANDLE goes through adopt into a FileHandle, and handleOf gets it back for later system
 * calls. Paths are widened just before each open, and device names are recognised from their text
 * alone, without touching the disk.
 */
#include "core/pix/WindowsFiles.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <io.h>

namespace quill::windows {

std::wstring widePath(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

QString errorText(DWORD error)
{
    wchar_t* text = nullptr;
    // The system allocates the buffer, so it is given the pointer's address and LocalFree must
    // release it. Inserts are ignored because no arguments are passed for them.
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString words = length ? QString::fromWCharArray(text, int(length)).trimmed() : QString();
    if (text)
        ::LocalFree(text);
    // The text ends up inside longer messages: "Access is denied." plus its line break becomes
    // "Access is denied".
    if (words.endsWith(QLatin1Char('.')))
        words.chop(1);
    return words.isEmpty() ? QStringLiteral("system error %1").arg(error) : words;
}

int errnoOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    // Many codes collapse here, so wording has to come from the DWORD, not from the errno.
    default:
        return EIO;
    }
}

Error failure(const QString& what, const QString& path, DWORD error)
{
    return Error::system(QStringLiteral("%1 %2: %3").arg(what, path, errorText(error)), errnoOf(error));
}

bool isReservedDeviceName(const QString& path)
{
    // The part before the first dot names the device: "nul.txt" is NUL too,
    // and so is "CON " with a trailing space.
    QString stem = QFileInfo(path).fileName();
    if (const qsizetype dot = stem.indexOf(QLatin1Char('.')); dot >= 0)
        stem.truncate(dot);
    // Must follow the cut at the dot: "con .txt" gives "con ", then "con", then "CON".
    while (stem.endsWith(QLatin1Char(' ')))
        stem.chop(1);
    stem = stem.toUpper();
    static const QStringList plain = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL"),
                                      QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    if (plain.contains(stem))
        return true;
    // COM1 matches; COM0 and COM10 do not.
    return stem.size() == 4 && (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT"))) && stem[3] >= QLatin1Char('1') &&
           stem[3] <= QLatin1Char('9');
}

HANDLE handleOf(int fd)
{
    return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

HANDLE handleOf(const FileHandle& file)
{
    return handleOf(file.fd());
}

Result<FileHandle> adopt(HANDLE handle, const QString& path)
{
    // From here the descriptor owns the handle, and closing it closes both. Binary mode keeps the
    // CRT from translating line ends.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        return Error{QStringLiteral("Cannot open %1: no file descriptor is free.").arg(path)};
    }
    return FileHandle(fd);
}

HANDLE openExisting(const QString& path, DWORD access, DWORD flags)
{
    // The caller owns the raw handle, to adopt or close, after checking for INVALID_HANDLE_VALUE.
    return ::CreateFileW(widePath(path).c_str(), access, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
}

} // namespace quill::windows
