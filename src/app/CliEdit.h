#pragma once

#include "app/CliCommon.h"

namespace quill {

class PixDocument;

// edit FILE FRAME [--with PROGRAM]: the frame goes out to another program
// as an indexed PNG in the user's work folder, and comes back when that
// program has ended, judged and written as import judges and writes a
// picture (--match, --dither, --keep-indices, --resize, --game, --menu,
// --transparent-index).
int runEdit(const Console& console, const PixDocument* document, const Invocation& call);

} // namespace quill
