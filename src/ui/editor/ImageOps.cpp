/*
 * Expands palette indices into opaque screen pixels, each index becoming a square block of factor
 * by factor. drawView writes into the caller's image and replaces it only when size or format
 * differ, so redraws at one zoom reuse it; viewOf starts from an empty image.
 */
#include "ui/editor/ImageOps.h"

#include <algorithm>
#include <cstring>

namespace quill {

namespace {

QRgb* row(QImage& image, int y)
{
    return reinterpret_cast<QRgb*>(image.scanLine(y));
}

} // namespace

void drawView(const IndexedImage& image, const QList<QRgb>& colours, int factor, QImage& target)
{
    factor = std::max(factor, 1);
    const QSize size(image.width * factor, image.height * factor);
    if (target.size() != size || target.format() != kEditorFormat)
        target = QImage(size, kEditorFormat);
    // An index may be as high as 255, so a shorter colour list gives a black picture instead of a
    // lookup past its end.
    if (colours.size() < 256) {
        target.fill(Qt::black);
        return;
    }
    for (int y = 0; y < image.height; ++y) {
        const QByteArrayView in = image.row(y);
        QRgb* first = row(target, y * factor);
        // At factor 3, x = 2 fills pixels 6 to 8.
        for (int x = 0; x < image.width; ++x)
            std::fill_n(first + qsizetype(x) * factor, factor, colours[static_cast<quint8>(in[x])] | 0xFF000000u);
        // The other lines of the block repeat the first one.
        for (int repeat = 1; repeat < factor; ++repeat)
            std::memcpy(row(target, y * factor + repeat), first, sizeof(QRgb) * size_t(size.width()));
    }
}

QImage viewOf(const IndexedImage& image, const QList<QRgb>& colours, int factor)
{
    QImage view;
    drawView(image, colours, factor, view);
    return view;
}

} // namespace quill
