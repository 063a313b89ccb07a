#pragma once

// What the work folder of an edit in another program asks of each system.

#include "core/exchange/ExternalEdit.h"
#include "core/pix/Result.h"

#include <QString>

namespace quill {

// The folder itself, never what a link in its place points at; made when
// missing, and kept to its owner alone.
Status makePrivateFolder(const QString& path);

} // namespace quill
