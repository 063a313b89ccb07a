/*
 * Builds PNG and BMP files byte by byte, so that tests have input made without an image library's
 * writer. The PNG makers pack each row to the bit depth and hand the rows to pngFile, which wraps
 * them in chunks with their checksums. The BMP makers start from common headers, append the colour
 * table and the rows from the bottom up, and fill in the file size last. Colour tables come in as
 * four bytes an entry, blue first.
 */
#include "support/PictureFiles.h"

namespace quill::test {

namespace {

// The CRC-32 that PNG uses, worked bit by bit from the low end: the register starts with all bits
// set and is inverted at the end.
quint32 crc32(QByteArrayView bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

// Filled from the last byte backwards, taking the low byte each time: 0x01020304 gives 01 02 03
// 04.
QByteArray bigEndian(quint32 value)
{
    QByteArray out(4, '\0');
    for (int i = 3; i >= 0; --i, value >>= 8)
        out[i] = static_cast<char>(value & 0xFF);
    return out;
}

// Overwrites bytes that must already be there; it does not extend the array. The value 40 in four
// bytes becomes 28 00 00 00 in hex.
void putLittleEndian(QByteArray& bytes, qsizetype at, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// File header and Windows 3 information header; the caller appends the
// colour table and pixels, then sets the file size.
QByteArray bmpHeaders(int width, int height, int bitsPerPixel, quint32 compression, int tableEntries)
{
    QByteArray bmp(54, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    // The pixels start after the 54 header bytes and the colour table: with 256 entries at 54 +
    // 1024 = 1078.
    putLittleEndian(bmp, 10, quint32(54 + 4 * tableEntries), 4);
    putLittleEndian(bmp, 14, 40, 4);
    putLittleEndian(bmp, 18, quint32(width), 4);
    // A positive height means that the bottom row is stored first, which is why the callers loop
    // from the last row up.
    putLittleEndian(bmp, 22, quint32(height), 4);
    putLittleEndian(bmp, 26, 1, 2);
    putLittleEndian(bmp, 28, quint32(bitsPerPixel), 2);
    putLittleEndian(bmp, 30, compression, 4);
    putLittleEndian(bmp, 46, quint32(tableEntries), 4);
    return bmp;
}

// Has to come last, as the size is taken from the bytes present at this moment.
QByteArray finished(QByteArray bmp)
{
    putLittleEndian(bmp, 2, quint32(bmp.size()), 4);
    return bmp;
}

// The row's pixels followed by 0s to `length`.
QByteArray paddedRow(const IndexedImage& image, int y, qsizetype length)
{
    QByteArray row = image.row(y).toByteArray();
    return row + QByteArray(length - row.size(), '\0');
}

} // namespace

QByteArray pngChunk(const char* type, const QByteArray& data)
{
    // The checksum covers the type and the data but not the length in front of them.
    const QByteArray body = QByteArray(type, 4) + data;
    return bigEndian(quint32(data.size())) + body + bigEndian(crc32(body));
}

// Puts the first pixel in the highest bits and fills the last byte up with 0s. With 4 bits, the
// values 1, 2, 3 become 0x12 0x30. Values are not masked, so each must fit in the given bits or it
// would run into its neighbour.
QByteArray packRow(QByteArrayView values, int bits)
{
    if (bits == 8)
        return values.toByteArray();
    const int perByte = 8 / bits;
    QByteArray packed((values.size() + perByte - 1) / perByte, '\0');
    for (qsizetype x = 0; x < values.size(); ++x) {
        const int shift = 8 - bits * int(x % perByte + 1);
        packed[x / perByte] = static_cast<char>(packed[x / perByte] | (static_cast<unsigned char>(values[x]) << shift));
    }
    return packed;
}

// Rows must arrive already packed to the bit depth, one for each line of the height, as nothing
// here checks them against the header. An empty plte leaves that chunk out.
QByteArray pngFile(int width, int height, int bitDepth, int colourType, const QList<QByteArray>& rows, const QByteArray& plte)
{
    QByteArray header = bigEndian(quint32(width)) + bigEndian(quint32(height));
    header += static_cast<char>(bitDepth);
    header += static_cast<char>(colourType);
    header += QByteArray(3, '\0'); // deflate, adaptive filtering, no interlace
    QByteArray raw;
    for (const QByteArray& row : rows)
        raw += '\0' + row; // filter type 0: the row as it is
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += pngChunk("IHDR", header);
    if (!plte.isEmpty())
        png += pngChunk("PLTE", plte);
    png += pngChunk("IDAT", qCompress(raw).mid(4)); // qCompress puts the length before the zlib stream
    png += pngChunk("IEND", {});
    return png;
}

QByteArray indexedPng(const IndexedImage& image, int bitDepth, QByteArrayView table)
{
    QByteArray plte;
    // Turns blue, green, red and a fourth byte into PNG's red, green, blue. An incomplete last
    // entry is dropped, and the table stops at 256 colours.
    for (qsizetype k = 0; 4 * (k + 1) <= table.size() && k < 256; ++k)
        plte += QByteArray(1, table[4 * k + 2]) + table[4 * k + 1] + table[4 * k];
    QList<QByteArray> rows;
    for (int y = 0; y < image.height; ++y)
        rows.append(packRow(image.row(y), bitDepth));
    return pngFile(image.width, image.height, bitDepth, 3, rows, plte);
}

QByteArray greyPng(const IndexedImage& levels, int bitDepth)
{
    QList<QByteArray> rows;
    for (int y = 0; y < levels.height; ++y) {
        if (bitDepth != 16) {
            rows.append(packRow(levels.row(y), bitDepth));
            continue;
        }
        QByteArray row;
        for (char level : levels.row(y))
            row += QByteArray(2, level); // v * 257: the same byte twice
        rows.append(row);
    }
    return pngFile(levels.width, levels.height, bitDepth, 0, rows);
}

QByteArray paletteBmp(const IndexedImage& image, int bitsPerPixel, QByteArrayView table)
{
    const int entries = int(table.size() / 4);
    QByteArray bmp = bmpHeaders(image.width, image.height, bitsPerPixel, 0, entries) + table.first(4 * entries).toByteArray();
    for (int y = image.height - 1; y >= 0; --y) {
        QByteArray row = packRow(image.row(y), bitsPerPixel);
        // BMP rows fill whole groups of four bytes: a row of 5 gets 3 more, and a row of 8 gets
        // none.
        bmp += row + QByteArray((4 - row.size() % 4) % 4, '\0');
    }
    return finished(bmp);
}

// Writes each row as pairs of a count and a value. With codePadding the 0s that fill the row to a
// multiple of four are coded as pixels too, so a width of 5 yields 8 coded pixels.
QByteArray rle8Bmp(const IndexedImage& image, QByteArrayView table, bool codePadding)
{
    const int entries = int(table.size() / 4);
    QByteArray bmp = bmpHeaders(image.width, image.height, 8, 1, entries) + table.first(4 * entries).toByteArray();
    const qsizetype length = codePadding ? (qsizetype(image.width) + 3) / 4 * 4 : image.width;
    for (int y = image.height - 1; y >= 0; --y) {
        const QByteArray row = paddedRow(image, y, length);
        for (qsizetype x = 0; x < row.size();) {
            qsizetype run = 1;
            // The count is a single byte, so 300 equal pixels become runs of 255 and 45. It is at
            // least 1, because a count of 0 marks an escape code such as the end of a line.
            while (x + run < row.size() && run < 255 && row[x + run] == row[x])
                ++run;
            bmp += static_cast<char>(run);
            bmp += row[x];
            x += run;
        }
        bmp += QByteArray(2, '\0'); // end of line
    }
    bmp += QByteArray("\0\1", 2); // end of bitmap
    return finished(bmp);
}

QByteArray rgbBmp(const RgbImage& picture)
{
    QByteArray bmp = bmpHeaders(picture.width, picture.height, 24, 0, 0);
    const qsizetype rowBytes = qsizetype(picture.width) * 3;
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; ++x) {
            const qsizetype at = (qsizetype(y) * picture.width + x) * 3;
            bmp += picture.rgb[at + 2]; // blue, green, red
            bmp += picture.rgb[at + 1];
            bmp += picture.rgb[at];
        }
        bmp += QByteArray((4 - rowBytes % 4) % 4, '\0');
    }
    return finished(bmp);
}

RgbImage coloursOf(const IndexedImage& image, const Palette& palette)
{
    RgbImage colours{image.width, image.height, QByteArray(image.pixels.size() * 3, '\0')};
    for (qsizetype p = 0; p < image.pixels.size(); ++p) {
        // Through unsigned char, as a plain char may be signed and would turn index 200 into a
        // negative number.
        const Rgb c = palette.colour(static_cast<unsigned char>(image.pixels[p]));
        colours.rgb[3 * p] = static_cast<char>(c.red);
        colours.rgb[3 * p + 1] = static_cast<char>(c.green);
        colours.rgb[3 * p + 2] = static_cast<char>(c.blue);
    }
    return colours;
}

} // namespace quill::test
