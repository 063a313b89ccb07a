#pragma once

#include "core/exchange/PictureCodecs.h"

namespace quill {

// The codecs of this library, as the command line's module hands them out.
const PictureCodecs& linkedPictureCodecs();

} // namespace quill
