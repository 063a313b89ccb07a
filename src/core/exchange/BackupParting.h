#pragma once

#include "core/exchange/FileOps.h"
#include "core/pix/Result.h"

#include <QString>

namespace quill {

// A crash between the backup's link and the rename after it leaves the PIX
// file and its backup one file under two names, until the next rewrite; a
// program that writes the PIX file in place meanwhile would change the
// backup too. Every command that reads a PIX file calls this first: when the
// two are one file, a copy of the file takes the PIX name (under the lock, as
// a rewrite), and the backup keeps the file it was. Otherwise it costs one
// look at the file. What it cannot do (a folder this user may not write in)
// it leaves; the file reads the same either way.
Status partFromBackup(const QString& pixPath, FileOps& ops = FileOps::system());

} // namespace quill
