#include "core/exchange/PictureCodecs.h"

#include "core/exchange/BmpImport.h"
#include "core/exchange/PictureColours.h"

namespace quill {

bool isPngFile(QByteArrayView file)
{
    // The explicit length leaves out the literal's closing zero; a file shorter than eight bytes
    // does not match.
    return file.startsWith(QByteArrayView("\x89PNG\r\n\x1a\n", 8));
}

namespace {

// Whether the core reads the file itself: none when the codecs must, else
// the refusal of a file that is no picture, or nothing to say.
std::optional<Status> ownPicture(QByteArrayView file)
{
    if (isPngFile(file))
        return std::nullopt;
    if (!file.startsWith("BM"))
        return Status(Error{QStringLiteral("This is neither a BMP nor a PNG picture.")});
    // A header too short to tell is left to the indexed reader, which refuses it.
    if (bmpBitsPerPixel(file).value_or(8) > 8)
        return std::nullopt;
    return Status{};
}

Result<DecodedPicture> decodedWith(Result<IndexedImage> indices, QByteArray ownTable)
{
    if (!indices)
        return indices.failure();
    DecodedPicture decoded;
    decoded.indices = std::move(indices).value();
    decoded.ownTable = std::move(ownTable);
    return decoded;
}

} // namespace

std::optional<Result<DecodedPicture>> decodeOwnPicture(QByteArrayView file)
{
    const std::optional<Status> own = ownPicture(file);
    if (!own)
        return std::nullopt;
    if (!own->ok())
        return Result<DecodedPicture>(own->failure());
    return decodedWith(decodeIndexedBmp(file), bmpColourTable(file));
}

std::optional<Result<DecodedPicture>> decodeOwnPicture(QByteArray&& file)
{
    const std::optional<Status> own = ownPicture(file);
    if (!own)
        return std::nullopt;
    if (!own->ok())
        return Result<DecodedPicture>(own->failure());
    QByteArray table = bmpColourTable(file);
    return decodedWith(decodeIndexedBmp(std::move(file)), std::move(table));
}

} // namespace quill
