#include "core/pix/IndexedImage.h"

#include <algorithm>
#include <cstring>

namespace quill {

IndexedImage readFramePixels(QByteArrayView bytes, const FrameLocation& frame)
{
    IndexedImage image;
    image.width = frame.rowLength;
    image.height = frame.height;
    const qint64 count = frame.pixelCount();
    // Each byte written once: the file's bytes, then 0 for what it lacks.
    image.pixels = QByteArray(count, Qt::Uninitialized);
    const qint64 available = std::clamp<qint64>(bytes.size() - frame.pixelOffset, 0, count);
    if (available > 0)
        std::memcpy(image.pixels.data(), bytes.data() + frame.pixelOffset, size_t(available));
    std::memset(image.pixels.data() + available, 0, size_t(count - available));
    return image;
}

} // namespace quill
