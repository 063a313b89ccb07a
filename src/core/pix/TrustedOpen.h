#pragma once

#include "core/pix/Result.h"
#include "core/pix/SystemFiles.h"

#include <QString>

namespace quill {

// Opening a name the program was handed for a file it did not make (a
// download, a file manager's output name in /tmp) as the kernel's
// protected_symlinks rule follows links in shared folders (mayFollowLink):
// there another user's link is refused, so nobody can point such a name at a
// file of their choosing. Every open is made without following a link, so a
// name that turns into one after it was looked at is looked at again, never
// followed unchecked.

// The regular file at `path`, for reading; `size` is set to its size when
// opened. Anything but a regular file is refused before it is opened.
Result<FileHandle> openTrustedForReading(const QString& path, qint64* size = nullptr);

// The file at `path`, for writing into it as it is: created when missing, a
// regular file cut to nothing, a device or a pipe with a reader taken as it
// is. Never a new file in its place, so a program that holds the file open
// reads what was written through its own descriptor.
Result<FileHandle> openTrustedForWriting(const QString& path);

} // namespace quill
