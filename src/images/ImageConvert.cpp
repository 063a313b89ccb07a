/*
 * Turns 8-bit frames into Qt pictures in two ways. toQImage copies the rows into a picture with
 * memory of its own, coloured through toColourList. pictureOver wraps bytes that already exist,
 * with colours the caller has prepared, and gives Qt a callback that ends its hold on them.
 */
#include "images/ImageConvert.h"

#include <cstring>

namespace quill {

QList<QRgb> toColourList(QByteArrayView colourTable)
{
    return toColourList(Palette::fromColourTable(colourTable));
}

QList<QRgb> toColourList(const Palette& palette)
{
    QList<QRgb> colours(256);
    for (int k = 0; k < 256; ++k)
        colours[k] = palette.argb(k);
    return colours;
}

namespace {

QImage indexedPicture(const IndexedImage& image, const QList<QRgb>& colours)
{
    if (image.isNull())
        return {};
    QImage picture(image.width, image.height, QImage::Format_Indexed8);
    picture.setColorTable(colours);
    // Copied row by row because Qt pads scan lines to a multiple of four bytes: a row of 5 pixels
    // takes 8 in the picture.
    for (int y = 0; y < image.height; ++y)
        std::memcpy(picture.scanLine(y), image.row(y).data(), size_t(image.width));
    return picture;
}

using Owner = std::shared_ptr<const void>;

void releaseOwner(void* owner)
{
    delete static_cast<Owner*>(owner);
}

} // namespace

QImage toQImage(const IndexedImage& image, QByteArrayView colourTable)
{
    return indexedPicture(image, toColourList(colourTable));
}

QImage toQImage(const IndexedImage& image, const Palette& palette)
{
    return indexedPicture(image, toColourList(palette));
}

QImage pictureOver(QByteArrayView pixels, int width, int height, const QList<QRgb>& colours, Owner owner)
{
    // Dividing keeps the check clear of an overflowing width * height: 10 bytes at width 4 make 2
    // whole rows, so height 3 is refused.
    if (width <= 0 || height <= 0 || pixels.size() / width < height)
        return {};
    // Rows are exactly `width` bytes apart, as the file holds them; Qt reads
    // 8-bit rows at any alignment.
    auto* kept = new Owner(std::move(owner));
    QImage picture(reinterpret_cast<const uchar*>(pixels.data()), width, height, width, QImage::Format_Indexed8, &releaseOwner, kept);
    if (picture.isNull()) {
        delete kept;
        return {};
    }
    picture.setColorTable(colours);
    return picture;
}

QImage pictureOver(const IndexedImage& image, const QList<QRgb>& colours)
{
    // Copying the QByteArray shares its buffer, so the bytes outlive `image`.
    return pictureOver(image.pixels, image.width, image.height, colours, std::make_shared<const QByteArray>(image.pixels));
}

} // namespace quill
