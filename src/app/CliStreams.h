#pragma once

#include "core/pix/Result.h"

#include <QByteArray>

#include <cstdio>

namespace quill {

// The command's messages get a stream of their own, and standard error
// itself goes nowhere: the picture libraries print their complaints straight
// onto it (libpng's "libpng error: ..."), beside the line that already says
// what went wrong. Standard error itself when no second stream can be had.
std::FILE* ownErrorStream();

// Makes standard input and output carry bytes as they are (a BMP or PNG sent
// through them must not have its line ends changed, nor end at a byte 26).
void prepareStandardStreams();

// Standard input until its end, or until `limit` bytes are in.
Result<QByteArray> readStandardInput(qint64 limit);

} // namespace quill
