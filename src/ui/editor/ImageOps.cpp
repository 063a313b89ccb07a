#include "ui/editor/ImageOps.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace quill {

namespace {

// RGB32 stores 0xFF in the alpha byte; comparing with it set keeps colours
// from other sources (qRgb, QColor::rgb) equal to what the pictures hold.
QRgb opaque(QRgb colour)
{
    return colour | 0xFF000000u;
}

void ensureFormat(QImage& image)
{
    if (image.format() != kEditorFormat)
        image.convertTo(kEditorFormat);
}

QRgb* row(QImage& image, int y)
{
    return reinterpret_cast<QRgb*>(image.scanLine(y));
}

const QRgb* row(const QImage& image, int y)
{
    return reinterpret_cast<const QRgb*>(image.constScanLine(y));
}

bool inside(const QImage& image, int x, int y)
{
    return x >= 0 && y >= 0 && x < image.width() && y < image.height();
}

} // namespace

QImage blankPicture(int width, int height, QRgb colour)
{
    QImage picture(std::max(width, 0), std::max(height, 0), kEditorFormat);
    picture.fill(opaque(colour));
    return picture;
}

void stretchCopy(const QImage& source, QImage& target, int factor)
{
    if (source.isNull() || target.isNull() || factor < 1)
        return;
    ensureFormat(target);
    const QImage from = source.format() == kEditorFormat ? source : source.convertToFormat(kEditorFormat);
    const int columns = std::min(from.width(), target.width() / factor);
    const int rows = std::min(from.height(), target.height() / factor);
    for (int y = 0; y < rows; ++y) {
        const QRgb* in = row(from, y);
        QRgb* first = row(target, y * factor);
        for (int x = 0; x < columns; ++x)
            std::fill_n(first + qsizetype(x) * factor, factor, in[x]);
        // The other lines of the block repeat the first one.
        for (int repeat = 1; repeat < factor; ++repeat)
            std::memcpy(row(target, y * factor + repeat), first, sizeof(QRgb) * size_t(columns) * size_t(factor));
    }
}

std::optional<QRgb> pixelAt(const QImage& image, QPoint point)
{
    if (!inside(image, point.x(), point.y()))
        return std::nullopt;
    return opaque(image.pixel(point));
}

void setPixelClipped(QImage& image, QPoint point, QRgb colour)
{
    if (!inside(image, point.x(), point.y()))
        return;
    ensureFormat(image);
    row(image, point.y())[point.x()] = opaque(colour);
}

void drawLine(QImage& image, QPoint from, QPoint to, QRgb colour)
{
    // Bresenham's line, every octant, stopping one step short of `to`.
    const int dx = std::abs(to.x() - from.x());
    const int dy = -std::abs(to.y() - from.y());
    const int stepX = from.x() < to.x() ? 1 : -1;
    const int stepY = from.y() < to.y() ? 1 : -1;
    int error = dx + dy;
    QPoint point = from;
    while (point != to) {
        setPixelClipped(image, point, colour);
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            point.rx() += stepX;
        }
        if (twice <= dx) {
            error += dx;
            point.ry() += stepY;
        }
    }
}

void floodFillBounded(QImage& image, QPoint start, QRgb fill, QRgb boundary)
{
    const std::optional<QRgb> first = pixelAt(image, start);
    if (!first || *first == opaque(boundary))
        return;
    ensureFormat(image);
    const int width = image.width();
    const int height = image.height();
    // Painted pixels may keep a colour other than the boundary, so the
    // visited mark, not the colour, keeps the fill from running in circles.
    std::vector<unsigned char> seen(size_t(width) * size_t(height), 0);
    const QRgb stop = opaque(boundary);
    auto open = [&](int x, int y) { return !seen[size_t(y) * size_t(width) + size_t(x)] && row(image, y)[x] != stop; };

    std::vector<QPoint> pending{start};
    while (!pending.empty()) {
        const QPoint seed = pending.back();
        pending.pop_back();
        const int y = seed.y();
        if (!open(seed.x(), y))
            continue;
        int left = seed.x();
        int right = seed.x();
        while (left > 0 && open(left - 1, y))
            --left;
        while (right < width - 1 && open(right + 1, y))
            ++right;
        for (int x = left; x <= right; ++x) {
            seen[size_t(y) * size_t(width) + size_t(x)] = 1;
            row(image, y)[x] = opaque(fill);
        }
        for (const int next : {y - 1, y + 1}) {
            if (next < 0 || next >= height)
                continue;
            for (int x = left; x <= right; ++x)
                if (open(x, next) && (x == left || !open(x - 1, next)))
                    pending.emplace_back(x, next);
        }
    }
}

void invertColours(QImage& image)
{
    ensureFormat(image);
    image.invertPixels(QImage::InvertRgb);
}

QPoint imagePixel(QPointF canvasPosition, int zoom)
{
    const double factor = zoom < 1 ? 1.0 : double(zoom);
    return {int(std::floor(canvasPosition.x() / factor)), int(std::floor(canvasPosition.y() / factor))};
}

IndexedImage toPaletteIndices(const QImage& image, const QList<QRgb>& palette)
{
    // Built once per save so each pixel is one look-up, not a search of the
    // whole palette; the first entry of a colour wins, as the search would.
    QHash<QRgb, unsigned char> indexOf;
    indexOf.reserve(palette.size());
    for (int k = 0; k < std::min<int>(int(palette.size()), 256); ++k)
        if (!indexOf.contains(opaque(palette[k])))
            indexOf.insert(opaque(palette[k]), static_cast<unsigned char>(k));

    const QImage from = image.format() == kEditorFormat ? image : image.convertToFormat(kEditorFormat);
    IndexedImage indices{from.width(), from.height(), QByteArray(qsizetype(from.width()) * from.height(), '\xFF')};
    for (int y = 0; y < from.height(); ++y) {
        const QRgb* in = row(from, y);
        char* out = indices.rowData(y);
        for (int x = 0; x < from.width(); ++x)
            out[x] = static_cast<char>(indexOf.value(opaque(in[x]), 255));
    }
    return indices;
}

} // namespace quill
