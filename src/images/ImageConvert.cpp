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
    for (int y = 0; y < image.height; ++y)
        std::memcpy(picture.scanLine(y), image.row(y).data(), size_t(image.width));
    return picture;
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

} // namespace quill
