#include "core/pix/FileReplacement.h"

#include "core/pix/FileTrust.h"
#include "core/pix/SystemFiles.h"

#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace quill {

namespace {

constexpr QIODevice::OpenMode kNewFile = QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered;

} // namespace

FileReplacement::FileReplacement(QString target, FolderVerdicts* folders) : m_target(std::move(target)), m_folders(folders) {}

FileReplacement::~FileReplacement()
{
    if (m_committed || m_kind == Kind::None)
        return;
    m_file.close();
    // A device or a pipe is not ours to remove; what went into it is gone.
    if (m_kind != Kind::Special)
        QFile::remove(m_written);
}

Status FileReplacement::failure(const QString& why) const
{
    return Error{QStringLiteral("Cannot write %1: %2").arg(m_target, why)};
}

Status FileReplacement::open()
{
    if (Status named = checkNotADeviceName(m_target); !named)
        return named;
    // Before anything is made: a link another user planted in a shared
    // folder on the way leads nowhere this program writes.
    FolderVerdicts once;
    FolderVerdicts& folders = m_folders ? *m_folders : once;
    if (Status followed = checkFolderLinksMayBeFollowed(m_target, folders); !followed)
        return followed;
    // The common case costs one open: a name not taken yet, made afresh.
    // Whatever is under the name (a link among them) makes that open fail,
    // so the name itself is judged only when it is taken.
    m_file.setFileName(m_target);
    if (m_file.open(kNewFile)) {
        m_written = m_target;
        m_kind = Kind::New;
        return {};
    }
    if (Status followed = checkLinkMayBeFollowed(m_target, folders); !followed) {
        m_file.setFileName(QString());
        return followed;
    }
    const QString why = m_file.errorString();
    m_file.setFileName(QString());
    const QString resolved = resolvedLink(m_target);
    switch (fileKind(resolved)) {
    case FileKind::Regular:
        return openTemporary(resolved);
    case FileKind::Folder:
        return failure(QStringLiteral("it is a folder."));
    case FileKind::Other:
        return openSpecial(resolved);
    case FileKind::Missing:
        break;
    }
    // A link to nothing is replaced by the file; any other missing target
    // failed for its own reason (no such folder, no permission).
    if (QFileInfo(m_target).isSymLink())
        return openTemporary(m_target);
    return failure(why);
}

Status FileReplacement::openTemporary(const QString& replaced)
{
    m_replaced = replaced;
    // Named as every other temporary file of the program, so the clean-up of
    // leftovers knows it.
    Result<TempFile> temp = createTempBeside(replaced);
    if (!temp)
        return temp.failure();
    return adopt(std::move(temp->handle), temp->path, Kind::Temporary);
}

Status FileReplacement::openSpecial(const QString& path)
{
    Result<FileHandle> handle = openSpecialForWriting(path);
    if (!handle)
        return handle.failure();
    return adopt(std::move(handle).value(), path, Kind::Special);
}

// The file opened by the system, written unbuffered through m_file, which
// closes it; `name` is what a failure removes (never for a device or a pipe).
Status FileReplacement::adopt(FileHandle handle, const QString& name, Kind kind)
{
    const int fd = handle.release();
    if (!m_file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        FileHandle owned(fd);
        if (kind == Kind::Temporary)
            QFile::remove(name);
        return failure(m_file.errorString());
    }
    m_written = name;
    m_kind = kind;
    return {};
}

Status FileReplacement::commit()
{
    if (m_kind != Kind::Temporary) {
        m_file.close();
        if (m_file.error() != QFileDevice::NoError)
            return failure(m_file.errorString());
        m_committed = true;
        return {};
    }
    // By the open file, before it is closed: its name in a shared folder
    // may lead elsewhere by now.
    FileHandle borrowed(m_file.handle());
    if (const std::optional<FileFacts> old = factsAt(m_replaced); old && old->isFile())
        giveOwnerAndMode(borrowed, *old);
    const bool ours = stillNamed(borrowed, m_written);
    static_cast<void>(borrowed.release()); // m_file closes it
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        return failure(m_file.errorString());
    if (!ours) {
        m_committed = true; // what is there now is not ours to remove
        return failure(QStringLiteral("its temporary file %1 was replaced by another program while it was written.").arg(m_written));
    }
    std::error_code error;
    std::filesystem::rename(m_written.toStdU16String(), m_replaced.toStdU16String(), error);
    if (error)
        return failure(QString::fromStdString(error.message()));
    m_committed = true;
    return {};
}

} // namespace quill
