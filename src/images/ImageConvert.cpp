#include "images/ImageConvert.h"

#include <cstring>

namespace quill {

QList<QRgb> toColourList(QByteArrayView colourTable)
{
    QList<QRgb> colours(256, qRgb(0, 0, 0));
    for (int k = 0; k < 256 && 4 * k + 2 < colourTable.size(); ++k) {
        auto at = [&](int i) { return static_cast<unsigned char>(colourTable[4 * k + i]); };
        colours[k] = qRgb(at(2), at(1), at(0));
    }
    return colours;
}

QImage toQImage(const IndexedImage& image, QByteArrayView colourTable)
{
    if (image.isNull())
        return {};
    QImage picture(image.width, image.height, QImage::Format_Indexed8);
    picture.setColorTable(toColourList(colourTable));
    for (int y = 0; y < image.height; ++y)
        std::memcpy(picture.scanLine(y), image.row(y).data(), size_t(image.width));
    return picture;
}

} // namespace quill
