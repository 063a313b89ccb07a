#pragma once

#include "core/pix/Result.h"
#include "core/pix/SystemFiles.h"

#include <QString>

#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace quill {

// What the program may take on trust in a folder that other users can write
// to: a name there can hold anything another user planted (a link to a file
// only this user may read, a pipe, a second name for someone else's file), so
// what it holds is looked at without following a link, and a file the
// program makes there is handled by its open handle, never reopened by name.

// What a name holds, looked at as it is: a link is a link, not its target.
struct FileFacts {
    enum class Kind { File, Link, Folder, Device, Pipe, Socket };
    Kind kind = Kind::File;
    int names = 1; // hard links to the file, its own name included
    quint64 device = 0;
    quint64 inode = 0;
    uint owner = 0;
    uint group = 0;
    uint permissions = 0; // the bits a replacement is given

    bool isFile() const { return kind == Kind::File; }
    bool sameFileAs(const FileFacts& other) const { return device == other.device && inode == other.inode; }
};

// Nothing when the name is free (or cannot be looked at).
std::optional<FileFacts> factsAt(const QString& path);
// The same for a file already open.
std::optional<FileFacts> factsOf(const FileHandle& file);

// Words for what a name holds, for a message: "a link", "a folder", "a pipe
// (FIFO)", "a file with other names as well".
QString wordsForFacts(const FileFacts& facts);

// Whether the file's owner is one whose files this user's runs may take as
// their own: this user, the system's administrator, or the owner of
// `beside` (the file it was made for), when there is one.
bool ownedByTrustedUser(const FileFacts& file, const std::optional<FileFacts>& beside);

// Gives an open file the owner and permissions in `like`, as far as the
// system lets this user (a user who is not root keeps owning the file).
void giveOwnerAndMode(const FileHandle& file, const FileFacts& like);

// Whether `path` still names the open file: another user may have renamed a
// file made in a shared folder away and put something else in its place.
bool stillNamed(const FileHandle& file, const QString& path);

// The system's own rule for shared folders, for one link: whether a link in
// `folder` that `linkOwner` made may be followed (see below).
bool mayFollowLink(const QString& folder, uint linkOwner);

// Refuses a link the system's own rule for shared folders would not follow:
// in a folder anyone may write in that keeps each user's files their own
// (a sticky one, like /tmp), a link is followed only when this user or the
// folder's owner made it; elsewhere every link is. Every link on the way
// counts, in the folders of the path as at its end; a path without links
// passes.
Status checkLinkMayBeFollowed(const QString& path);

// The judgement of folders already walked, for the many files one command
// writes into a few folders: each folder's chain of links is walked once,
// and where it leads is remembered. Only for the length of one command: a
// folder changed meanwhile is not seen again. Safe to share between threads.
class FolderVerdicts {
public:
    // Where a folder as written really lies, and the links on the way there.
    struct Place {
        QString real;
        int links = 0;
    };
    std::optional<Place> find(const QString& folder);
    void remember(const QString& folder, const Place& place);

private:
    std::mutex m_guard;
    std::map<QString, Place> m_places;
};

// checkLinkMayBeFollowed, with the folder's chain judged once in `folders`;
// the file's own name is judged on every call.
Status checkLinkMayBeFollowed(const QString& path, FolderVerdicts& folders);
// The same for the folders on the way alone: for a name about to be made
// afresh, where an open that makes it fails on anything already under it,
// so no link can stand in for it. Taken, the name is judged as above.
Status checkFolderLinksMayBeFollowed(const QString& path, FolderVerdicts& folders);

} // namespace quill
