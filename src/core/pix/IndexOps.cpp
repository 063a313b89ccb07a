/*
 * Paints pixels, lines and fills straight into an image's palette indices, and maps positions on
 * an enlarged view back to image pixels. Single pixels and lines go through one bounds check, so
 * they may run off the picture; the fill checks its start once and then keeps its own spans within
 * the edges. A set of palette entries, such as the black ones, tells the fill where to stop.
 */
#include "core/pix/IndexOps.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quill {

namespace {

bool inside(const IndexedImage& image, int x, int y)
{
    return x >= 0 && y >= 0 && x < image.width && y < image.height;
}

quint8* row(IndexedImage& image, int y)
{
    return reinterpret_cast<quint8*>(image.rowData(y));
}

} // namespace

IndexedImage blankIndices(int width, int height, quint8 index)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Widened before multiplying, so a large width times height does not overflow int.
    return {width, height, QByteArray(qsizetype(width) * height, static_cast<char>(index))};
}

std::optional<quint8> indexAt(const IndexedImage& image, QPoint point)
{
    if (!inside(image, point.x(), point.y()))
        return std::nullopt;
    return image.at(point.x(), point.y());
}

void setIndexClipped(IndexedImage& image, QPoint point, quint8 index)
{
    if (inside(image, point.x(), point.y()))
        row(image, point.y())[point.x()] = index;
}

void drawLine(IndexedImage& image, QPoint from, QPoint to, quint8 index)
{
    // Bresenham's line, every octant, stopping one step short of `to`.
    const int dx = std::abs(to.x() - from.x());
    const int dy = -std::abs(to.y() - from.y());
    const int stepX = from.x() < to.x() ? 1 : -1;
    const int stepY = from.y() < to.y() ? 1 : -1;
    // dy is held negative, so one error term serves both axes. From (0,0) to (3,1) it starts at 3
    // - 1 = 2, and (0,0), (1,0) and (2,1) are painted.
    int error = dx + dy;
    QPoint point = from;
    while (point != to) {
        setIndexClipped(image, point, index);
        // Taken once for both tests: the second must not see the first one's change, and when both
        // pass the step is diagonal.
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

void floodFillBounded(IndexedImage& image, QPoint start, quint8 fill, const PaletteEntries& boundary)
{
    const std::optional<quint8> first = indexAt(image, start);
    if (!first || boundary.test(*first))
        return;
    const int width = image.width;
    const int height = image.height;
    // A filled pixel may take a boundary index (filling with black), so the
    // visited mark, not the index, keeps the fill from running in circles.
    std::vector<unsigned char> seen(size_t(width) * size_t(height), 0);
    // Does no bounds check; callers pass only coordinates inside the picture.
    auto open = [&](int x, int y) {
        return !seen[size_t(y) * size_t(width) + size_t(x)] && !boundary.test(row(image, y)[x]);
    };

    std::vector<QPoint> pending{start};
    while (!pending.empty()) {
        const QPoint seed = pending.back();
        pending.pop_back();
        const int y = seed.y();
        // Another span may have filled this seed since it was queued.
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
            row(image, y)[x] = fill;
        }
        for (const int next : {y - 1, y + 1}) {
            if (next < 0 || next >= height)
                continue;
            // Queues only the leftmost open pixel of each run, as the run is widened both ways
            // when taken up. Under a span from 2 to 6 with 4 closed, the seeds are 2 and 5.
            for (int x = left; x <= right; ++x)
                if (open(x, next) && (x == left || !open(x - 1, next)))
                    pending.emplace_back(x, next);
        }
    }
}

PaletteEntries blackEntries(const Palette& palette)
{
    PaletteEntries black;
    for (int k = 0; k < 256; ++k)
        black.set(size_t(k), palette.colour(k) == Rgb{});
    return black;
}

QPoint imagePixel(QPointF canvasPosition, int zoom)
{
    const double factor = zoom < 1 ? 1.0 : double(zoom);
    // A plain cast rounds towards zero: at zoom 4, x = -1 gives -0.25, which must become pixel -1,
    // not 0 at the picture's edge.
    return {int(std::floor(canvasPosition.x() / factor)), int(std::floor(canvasPosition.y() / factor))};
}

} // namespace quill
