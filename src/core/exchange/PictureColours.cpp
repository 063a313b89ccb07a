#include "core/exchange/PictureColours.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace quill {

namespace {

constexpr qint64 kFileHeaderSize = 14;
constexpr quint32 kCoreHeaderSize = 12; // OS/2 1.x: 3-byte table entries
constexpr qint64 kColoursUsedOffset = 46;
constexpr int kMaxEntries = 256;

// Callers check the bounds first.
quint32 littleEndian(QByteArrayView bytes, qint64 at, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::optional<quint32> infoHeaderSize(QByteArrayView bmp)
{
    if (bmp.size() < kFileHeaderSize + 4 || bmp[0] != 'B' || bmp[1] != 'M')
        return std::nullopt;
    return littleEndian(bmp, kFileHeaderSize, 4);
}

// The colour of one 4-byte entry, blue green red; nothing past the table's end.
std::optional<std::array<char, 3>> entry(QByteArrayView table, int index)
{
    if (index < 0 || 4 * qint64(index) + 3 > table.size())
        return std::nullopt;
    return std::array<char, 3>{table[4 * index], table[4 * index + 1], table[4 * index + 2]};
}

std::optional<Rgb> entryColour(QByteArrayView table, int index)
{
    const auto bgr = entry(table, index);
    if (!bgr)
        return std::nullopt;
    auto component = [&](size_t at) { return static_cast<quint8>((*bgr)[at]); };
    return Rgb{component(2), component(1), component(0)};
}

} // namespace

std::optional<int> bmpBitsPerPixel(QByteArrayView bmp)
{
    const auto infoSize = infoHeaderSize(bmp);
    if (!infoSize)
        return std::nullopt;
    const qint64 at = *infoSize == kCoreHeaderSize ? 24 : 28;
    if (bmp.size() < at + 2)
        return std::nullopt;
    return int(littleEndian(bmp, at, 2));
}

bool bmpPixelsCutShort(QByteArrayView bmp)
{
    const auto infoSize = infoHeaderSize(bmp);
    const auto bits = bmpBitsPerPixel(bmp);
    if (!infoSize || !bits)
        return true;
    const bool core = *infoSize == kCoreHeaderSize;
    if (bmp.size() < (core ? 22 : 34))
        return true;
    constexpr quint32 kUncompressed = 0;
    constexpr quint32 kBitFields = 3;
    const quint32 compression = core ? kUncompressed : littleEndian(bmp, 30, 4);
    if (compression != kUncompressed && compression != kBitFields)
        return false; // compressed: only decoding tells where the pixels end
    const qint64 width = core ? qint64(littleEndian(bmp, 18, 2)) : qint64(qint32(littleEndian(bmp, 18, 4)));
    const qint64 height = core ? qint64(littleEndian(bmp, 20, 2)) : qint64(qint32(littleEndian(bmp, 22, 4)));
    const qint64 rows = height < 0 ? -height : height;
    if (width <= 0 || rows == 0)
        return false; // not a picture size: left to the reader to refuse
    // One row's size fits in 64 bits (under 2^31 pixels of under 2^16 bits),
    // but a hostile header's whole picture need not, so the rows before the
    // last are measured against the room left in the file, not multiplied out.
    const qint64 rowBytes = (width * *bits + 7) / 8;
    const qint64 stride = (rowBytes + 3) / 4 * 4;
    const qint64 room = bmp.size() - qint64(littleEndian(bmp, 10, 4)) - rowBytes;
    if (room < 0)
        return true;
    return stride > 0 && rows - 1 > room / stride;
}

QByteArray bmpColourTable(QByteArrayView bmp)
{
    const auto infoSize = infoHeaderSize(bmp);
    if (!infoSize)
        return {};
    const bool core = *infoSize == kCoreHeaderSize;
    qint64 declared = kMaxEntries;
    if (!core && *infoSize >= 40 && bmp.size() >= kColoursUsedOffset + 4) {
        const quint32 used = littleEndian(bmp, kColoursUsedOffset, 4);
        if (used > 0 && used < kMaxEntries)
            declared = used;
    }
    const qint64 start = kFileHeaderSize + *infoSize;
    const qint64 pixelOffset = littleEndian(bmp, 10, 4);
    const qint64 end = std::min<qint64>(bmp.size(), pixelOffset >= start ? pixelOffset : bmp.size());
    const int entrySize = core ? 3 : 4;
    const qint64 available = end > start ? (end - start) / entrySize : 0;
    const qint64 count = std::min(declared, available);

    QByteArray table(qsizetype(4 * count), '\0');
    for (qint64 k = 0; k < count; ++k)
        for (int c = 0; c < 3; ++c)
            table[4 * k + c] = bmp[start + k * entrySize + c];
    return table;
}

bool entryAgrees(QByteArrayView ownTable, int index, const Palette& game)
{
    const std::optional<Rgb> own = entryColour(ownTable, index);
    return own && game.holds(index, *own);
}

// The entries are judged first: a picture made with the game's palette,
// the usual one, then needs no look at its pixels, of which a frame may
// hold 64M; otherwise only the pixels of entries that disagree are noted.
std::optional<ColourDisagreement> firstDisagreement(const IndexedImage& indices, QByteArrayView ownTable, const Palette& game)
{
    std::array<bool, kMaxEntries> differs{};
    bool any = false;
    for (int k = 0; k < kMaxEntries; ++k) {
        differs[size_t(k)] = !entryAgrees(ownTable, k, game);
        any = any || differs[size_t(k)];
    }
    if (!any)
        return std::nullopt;
    std::array<bool, kMaxEntries> used{};
    for (char pixel : indices.pixels) {
        const auto k = static_cast<unsigned char>(pixel);
        used[k] = true;
    }
    for (int k = 0; k < kMaxEntries; ++k) {
        if (used[size_t(k)] && differs[size_t(k)])
            return ColourDisagreement{k, entryColour(ownTable, k), game.colour(k), game.fileColour(k)};
    }
    return std::nullopt;
}

QByteArray tableInGameColours(QByteArrayView ownTable, const Palette& game)
{
    QByteArray table = ownTable.toByteArray();
    for (int k = 0; k < kMaxEntries; ++k) {
        if (!entryAgrees(ownTable, k, game))
            continue;
        const Rgb shown = game.colour(k);
        table[4 * k] = static_cast<char>(shown.blue);
        table[4 * k + 1] = static_cast<char>(shown.green);
        table[4 * k + 2] = static_cast<char>(shown.red);
    }
    return table;
}

RgbImage colouredBy(const IndexedImage& indices, QByteArrayView table)
{
    // Each colour is looked up once, not once per pixel: a frame may hold 64M.
    std::array<std::array<char, 3>, kMaxEntries> rgb{};
    for (int k = 0; k < kMaxEntries; ++k)
        if (const auto colour = entry(table, k))
            rgb[size_t(k)] = {(*colour)[2], (*colour)[1], (*colour)[0]};
    RgbImage picture{indices.width, indices.height, QByteArray(indices.pixels.size() * 3, '\0')};
    char* out = picture.rgb.data();
    for (char pixel : indices.pixels) {
        std::memcpy(out, rgb[static_cast<unsigned char>(pixel)].data(), 3);
        out += 3;
    }
    return picture;
}

} // namespace quill
