/*
 * Expands RLE4 and RLE8 pixels into an image of one index per byte. The decoder reads two-byte
 * commands in a loop and hands them to methods that write pixels or move the shared cursor, which
 * holds both the read position in the file and the target pixel. Runs check that they fit before
 * they write, and the first failure ends the decoding. Pixels that no run covers keep the index 0
 * the image starts with.
 */
#include "core/exchange/BmpRle.h"

#include <cstring>

namespace quill {

namespace {

unsigned byteAt(QByteArrayView bytes, qint64 at)
{
    return static_cast<unsigned char>(bytes[at]);
}

// The decoder's position; rows are counted from the bottom, as stored.
struct RleCursor {
    qint64 pos = 0;
    int x = 0;
    int y = 0;
};

class RleDecoder {
public:
    RleDecoder(QByteArrayView bmp, const RleLayout& layout);
    Result<IndexedImage> run();

private:
    Error damaged(const QString& what) const;
    Status fits(int count) const;
    // The pixel value of an encoded run's n-th pixel, or of an absolute run's.
    char runPixel(unsigned code, int n) const;
    char absolutePixel(qint64 start, int n) const;
    void put(int x, char value);
    Status encodedRun(int count, unsigned code);
    Status absoluteRun(int count);
    Status moveTo(int x, int y);
    Status delta();

    QByteArrayView m_bmp;
    RleLayout m_layout;
    int m_rowLimit; // pixels a row may hold, its padding included
    IndexedImage m_image;
    RleCursor m_cursor;
};

// The row limit is the width rounded up to whole 32-bit units. A width of 5 gives 8 pixels at
// either depth: 40 bits become 64 at 8 bits per pixel, 20 become 32 at 4.
RleDecoder::RleDecoder(QByteArrayView bmp, const RleLayout& layout)
    : m_bmp(bmp), m_layout(layout),
      m_rowLimit(int((qint64(layout.width) * layout.bitsPerPixel + 31) / 32 * 32 / layout.bitsPerPixel)),
      m_image{layout.width, layout.height, QByteArray(qsizetype(layout.width) * layout.height, '\0')}, m_cursor{layout.pixelOffset}
{
}

Error RleDecoder::damaged(const QString& what) const
{
    return Error{QStringLiteral("The BMP file's compressed (RLE%1) pixels are damaged: %2 near byte %3.")
                     .arg(m_layout.bitsPerPixel).arg(what).arg(m_cursor.pos)};
}

Status RleDecoder::fits(int count) const
{
    // The cursor may stand at y = height once the last row has ended, but no pixel may go there.
    if (m_cursor.y >= m_image.height || m_cursor.x + count > m_rowLimit)
        return damaged(QStringLiteral("%1 pixels do not fit in the picture").arg(count));
    return {};
}

char RleDecoder::runPixel(unsigned code, int n) const
{
    if (m_layout.bitsPerPixel == 8)
        return static_cast<char>(code);
    return static_cast<char>(n % 2 == 0 ? code >> 4 : code & 0x0F); // RLE4 alternates the two halves
}

char RleDecoder::absolutePixel(qint64 start, int n) const
{
    if (m_layout.bitsPerPixel == 8)
        return static_cast<char>(byteAt(m_bmp, start + n));
    const unsigned pair = byteAt(m_bmp, start + n / 2);
    return static_cast<char>(n % 2 == 0 ? pair >> 4 : pair & 0x0F);
}

// Pixels in the row's padding are dropped.
void RleDecoder::put(int x, char value)
{
    // The row is not tested here, so fits must have passed first. Stored row 0 of a 3-row picture
    // lands in image row 2.
    if (x < m_image.width)
        m_image.rowData(m_image.height - 1 - m_cursor.y)[x] = value;
}

Status RleDecoder::encodedRun(int count, unsigned code)
{
    if (Status fit = fits(count); !fit)
        return fit;
    for (int n = 0; n < count; ++n)
        put(m_cursor.x + n, runPixel(code, n));
    m_cursor.x += count;
    return {};
}

Status RleDecoder::absoluteRun(int count)
{
    // An odd last RLE4 pixel takes a byte of its own: 5 pixels take 3 bytes, and the padding below
    // moves the position on by 4.
    const qint64 bytes = m_layout.bitsPerPixel == 8 ? count : (qint64(count) + 1) / 2;
    if (m_cursor.pos + bytes > m_bmp.size())
        return damaged(QStringLiteral("the file ends inside a run"));
    if (Status fit = fits(count); !fit)
        return fit;
    for (int n = 0; n < count; ++n)
        put(m_cursor.x + n, absolutePixel(m_cursor.pos, n));
    m_cursor.x += count;
    m_cursor.pos += bytes + (bytes & 1); // runs are padded to a 16-bit boundary
    return {};
}

Status RleDecoder::moveTo(int x, int y)
{
    // Both limits are inclusive: x may stand just past a full row, and the end of the last row
    // gives y = height.
    if (x > m_rowLimit || y > m_image.height)
        return damaged(QStringLiteral("a move leaves the picture"));
    m_cursor.x = x;
    m_cursor.y = y;
    return {};
}

Status RleDecoder::delta()
{
    if (m_cursor.pos + 2 > m_bmp.size())
        return damaged(QStringLiteral("the file ends inside a move"));
    // Both distances are unsigned bytes, so a move goes only right and towards the top, by at most
    // 255.
    const int dx = int(byteAt(m_bmp, m_cursor.pos));
    const int dy = int(byteAt(m_bmp, m_cursor.pos + 1));
    m_cursor.pos += 2;
    return moveTo(m_cursor.x + dx, m_cursor.y + dy);
}

Result<IndexedImage> RleDecoder::run()
{
    for (;;) {
        // Each turn uses up at least these two bytes, so the loop ends on damaged input too. The
        // test also catches a position that padding has carried past the end.
        if (m_cursor.pos + 2 > m_bmp.size()) {
            if (m_cursor.y >= m_image.height) // every row was ended: the end marker alone is missing
                return std::move(m_image);
            return damaged(QStringLiteral("the file ends before the end of the picture"));
        }
        // A first byte above 0 is the length of an encoded run. After a 0 the second byte is a
        // command from 0 to 2, or from 3 up the length of an absolute run.
        const int count = int(byteAt(m_bmp, m_cursor.pos));
        const unsigned code = byteAt(m_bmp, m_cursor.pos + 1);
        m_cursor.pos += 2;
        Status step;
        if (count > 0)
            step = encodedRun(count, code);
        else if (code == 0)
            step = moveTo(0, m_cursor.y + 1); // end of line
        else if (code == 1)
            return std::move(m_image); // end of bitmap
        else if (code == 2)
            step = delta();
        else
            step = absoluteRun(int(code));
        if (!step)
            return step.failure();
    }
}

} // namespace

Result<IndexedImage> decodeBmpRle(QByteArrayView bmp, const RleLayout& layout)
{
    return RleDecoder(bmp, layout).run();
}

} // namespace quill
