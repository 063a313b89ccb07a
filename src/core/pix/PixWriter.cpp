/*
 * Writes PIX data as blocks, each led by a big-endian 4-byte type and 4-byte length. encodePix
 * puts down the file header, then head, pixels and tail for each frame; with no frames it gives
 * the header alone. Names and sizes are written as given, so callers must check them first.
 */
#include "core/pix/PixWriter.h"

namespace quill {

namespace {

constexpr char kPixelMapBlock = 3;
constexpr char kPixelsBlock = 33;
constexpr char kEightBitPixels = 3;

void appendBigEndian(QByteArray& out, quint32 value, int size)
{
    for (int i = size - 1; i >= 0; --i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void appendBlockHeader(QByteArray& out, char type, quint32 length)
{
    appendBigEndian(out, quint32(static_cast<unsigned char>(type)), 4);
    appendBigEndian(out, length, 4);
}

// The count is what the pixels block says it holds, which only a frame's
// own pixels may make other than width x height.
void appendHead(QByteArray& out, const QByteArray& name, quint32 width, quint32 height, quint32 count)
{
    // The length counts the pixel-type byte, five 2-byte fields, the name and its 0: a one-byte
    // name gives 13.
    appendBlockHeader(out, kPixelMapBlock, quint32(11 + name.size() + 1));
    out.append(kEightBitPixels);
    // Row length and width are the same number because a pixel takes one byte.
    appendBigEndian(out, width, 2);
    appendBigEndian(out, width, 2);
    appendBigEndian(out, height, 2);
    appendBigEndian(out, width / 2, 2);
    appendBigEndian(out, height / 2, 2);
    out.append(name);
    out.append('\0');

    // The 8 covers the two numbers before the pixels, so 4 x 3 pixels give a length of 20.
    appendBlockHeader(out, kPixelsBlock, count + 8);
    appendBigEndian(out, count, 4);
    appendBigEndian(out, 1, 4);
}

} // namespace

void appendFrameHead(QByteArray& out, const PixFrame& frame)
{
    appendHead(out, frame.name, quint32(frame.image.width), quint32(frame.image.height), quint32(frame.image.pixels.size()));
}

void appendFrameHead(QByteArray& out, const QByteArray& name, int width, int height)
{
    appendHead(out, name, quint32(width), quint32(height), quint32(width) * quint32(height));
}

void appendFrameTail(QByteArray& out)
{
    appendBlockHeader(out, 0, 0);
}

namespace {

void appendFrame(QByteArray& out, const PixFrame& frame)
{
    appendFrameHead(out, frame);
    out.append(frame.image.pixels);
    appendFrameTail(out);
}

} // namespace

QByteArray encodePix(const QList<PixFrame>& frames)
{
    QByteArray out;
    appendBigEndian(out, 0x12, 4);
    appendBigEndian(out, 8, 4);
    appendBigEndian(out, 2, 4);
    appendBigEndian(out, 2, 4);
    for (const PixFrame& frame : frames)
        appendFrame(out, frame);
    return out;
}

} // namespace quill
