#pragma once

#include <QByteArrayView>

namespace quill {

// The 16 bytes a PIX file starts with, as encodePix writes them: a
// file-header block (type 0x12, 8 bytes long) holding the numbers 2 and 2.
// Programs that tell files apart by content (image viewers, file managers)
// need a test that does not rest on the name; all 16 are compared, since the
// first 8 alone are only the block's type and length.
inline constexpr char kPixFileHeader[16] = {0, 0, 0, 0x12, 0, 0, 0, 8, 0, 0, 0, 2, 0, 0, 0, 2};

inline bool startsWithPixHeader(QByteArrayView bytes)
{
    return bytes.startsWith(QByteArrayView(kPixFileHeader, sizeof kPixFileHeader));
}

} // namespace quill
