#include "core/exchange/PictureCodecs.h"

#include "core/exchange/BmpImport.h"
#include "core/exchange/PictureColours.h"

namespace quill {

bool isPngFile(QByteArrayView file)
{
    return file.startsWith(QByteArrayView("\x89PNG\r\n\x1a\n", 8));
}

std::optional<Result<DecodedPicture>> decodeOwnPicture(QByteArrayView file)
{
    if (isPngFile(file))
        return std::nullopt;
    if (!file.startsWith("BM"))
        return Result<DecodedPicture>(Error{QStringLiteral("This is neither a BMP nor a PNG picture.")});
    // A header too short to tell is left to the indexed reader, which refuses it.
    if (bmpBitsPerPixel(file).value_or(8) > 8)
        return std::nullopt;
    Result<IndexedImage> indices = decodeIndexedBmp(file);
    if (!indices)
        return Result<DecodedPicture>(indices.failure());
    DecodedPicture decoded;
    decoded.indices = std::move(indices).value();
    decoded.ownTable = bmpColourTable(file);
    return Result<DecodedPicture>(std::move(decoded));
}

} // namespace quill
