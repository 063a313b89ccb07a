// What the lock does alike on every system; taking and letting go of it
// are in FileLock.cpp and FileLockWindows.cpp.

#include "core/exchange/FileLock.h"
#include "core/exchange/FileLockShared.h"

#include <QList>

#include <cerrno>

namespace quill {

namespace {

constexpr qint64 kMaxHolderBytes = 4096;

} // namespace

Error lockInUse(const FileHandle& held, const QString& lockPath, const QString& file)
{
    const Result<QByteArray> holder =
        held.fd() < 0 ? Result<QByteArray>(Error{QString()}) : readAt(held, lockPath, 0, kMaxHolderBytes);
    const QList<QByteArray> lines = holder ? holder->split('\n') : QList<QByteArray>();
    if (lines.size() >= 2 && !lines[0].isEmpty())
        return Error::system(QStringLiteral("%1 is in use: another program (%2, process %3) is changing it. Try again when it has finished.")
                                 .arg(file, QString::fromUtf8(lines[1]), QString::fromLatin1(lines[0])),
                             EWOULDBLOCK);
    return Error::system(QStringLiteral("%1 is in use: another program is changing it. Try again when it has finished.").arg(file), EWOULDBLOCK);
}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        release();
        m_path = std::move(other.m_path);
        m_handle = std::move(other.m_handle);
    }
    return *this;
}

FileLock::~FileLock()
{
    release();
}

} // namespace quill
