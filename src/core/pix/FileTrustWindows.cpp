// The Windows side of FileTrust.h.
//
// What Windows has of the POSIX promises, and what it lacks:
// - A link is a reparse point (a symbolic link or a junction). A name is
//   looked at through a handle opened with FILE_FLAG_OPEN_REPARSE_POINT, so
//   the link itself is seen, never its target. Other reparse points (files
//   a cloud drive keeps off the disk, deduplicated files) are the files they
//   stand for and count as such.
// - Windows has no shared folder like a sticky /tmp that keeps each user's
//   files their own: a folder's access list says who may make names in it,
//   and a user who can make a link there can as well replace the file
//   itself. So every link is followed, as the POSIX rule follows every link
//   outside such folders.
// - Owners are security identifiers, not numbers, and a new file takes its
//   access list from its folder, as the file it replaces did. The facts
//   carry no owner, a replacement is given nothing, and every owner is
//   trusted: the folder's access list is what keeps other users out.
#include "core/pix/FileTrust.h"

#include "core/pix/WindowsFiles.h"

namespace quill {

using namespace windows;

namespace {

bool isLinkTag(DWORD tag)
{
    return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT;
}

std::optional<FileFacts> factsFrom(HANDLE handle)
{
    FileFacts facts;
    const DWORD type = ::GetFileType(handle);
    if (type == FILE_TYPE_CHAR) {
        facts.kind = FileFacts::Kind::Device;
        return facts;
    }
    if (type == FILE_TYPE_PIPE) {
        facts.kind = FileFacts::Kind::Pipe;
        return facts;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info))
        return std::nullopt;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    const bool tagged = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                        ::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag);
    if (tagged && isLinkTag(tag.ReparseTag))
        facts.kind = FileFacts::Kind::Link;
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        facts.kind = FileFacts::Kind::Folder;
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE)
        facts.kind = FileFacts::Kind::Device;
    facts.names = int(info.nNumberOfLinks);
    facts.device = info.dwVolumeSerialNumber;
    facts.inode = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    facts.permissions = info.dwFileAttributes & FILE_ATTRIBUTE_READONLY;
    return facts;
}

} // namespace

std::optional<FileFacts> factsAt(const QString& path)
{
    // Never opened: opening a device can have effects of its own.
    if (isReservedDeviceName(path)) {
        FileFacts device;
        device.kind = FileFacts::Kind::Device;
        return device;
    }
    const HANDLE handle = openExisting(path, FILE_READ_ATTRIBUTES, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::optional<FileFacts> facts = factsFrom(handle);
    ::CloseHandle(handle);
    return facts;
}

std::optional<FileFacts> factsOf(const FileHandle& file)
{
    const HANDLE handle = handleOf(file);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    return factsFrom(handle);
}

bool mayFollowLink(const QString&, uint)
{
    return true;
}

bool ownedByTrustedUser(const FileFacts&, const std::optional<FileFacts>&)
{
    return true;
}

void giveOwnerAndMode(const FileHandle&, const FileFacts&) {}

Status checkLinkMayBeFollowed(const QString&)
{
    return {};
}

Status checkLinkMayBeFollowed(const QString& path, FolderVerdicts&)
{
    return checkLinkMayBeFollowed(path);
}

Status checkFolderLinksMayBeFollowed(const QString&, FolderVerdicts&)
{
    return {};
}

} // namespace quill
