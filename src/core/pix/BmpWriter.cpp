#include "core/pix/BmpWriter.h"

#include "core/pix/Palette.h"

#include <cstring>

namespace quill {

namespace {

void putLittleEndian(char* at, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

QByteArray encodeBmp(const IndexedImage& image, QByteArrayView colourTable)
{
    const qint64 stride = bmpRowStride(image.width);
    const qint64 fileSize = kBmpPixelDataOffset + stride * image.height;
    QByteArray bmp(fileSize, '\0');
    char* out = bmp.data();

    out[0] = 'B';
    out[1] = 'M';
    putLittleEndian(out + 2, quint32(fileSize), 4);
    putLittleEndian(out + 10, kBmpPixelDataOffset, 4);
    putLittleEndian(out + 14, 40, 4);
    putLittleEndian(out + 18, quint32(image.width), 4);
    putLittleEndian(out + 22, quint32(image.height), 4);
    putLittleEndian(out + 26, 1, 2);
    putLittleEndian(out + 28, 8, 2);
    if (!colourTable.isEmpty())
        std::memcpy(out + 54, colourTable.data(), size_t(std::min<qsizetype>(colourTable.size(), kColourTableSize)));

    char* row = out + kBmpPixelDataOffset;
    for (int y = image.height - 1; y >= 0; --y, row += stride)
        std::memcpy(row, image.pixels.constData() + qint64(y) * image.width, size_t(image.width));
    return bmp;
}

} // namespace quill
