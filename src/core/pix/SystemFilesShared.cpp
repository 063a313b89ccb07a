// What SystemFiles.h promises alike on every system; the calls that differ
// are in SystemFiles.cpp and SystemFilesWindows.cpp.

#include "core/pix/SystemFiles.h"

#include <system_error>

namespace quill {

QString systemErrorText(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

Error systemError(const QString& what, const QString& path, int error)
{
    return Error::system(QStringLiteral("%1 %2: %3").arg(what, path, systemErrorText(error)), error);
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            closeDescriptor(m_fd);
        m_fd = other.release();
    }
    return *this;
}

FileHandle::~FileHandle()
{
    if (m_fd >= 0)
        closeDescriptor(m_fd);
}

int FileHandle::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

} // namespace quill
