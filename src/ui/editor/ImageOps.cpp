/*
 * Reads, paints, fills and recolours pictures made of palette indices, and draws them to the
 * screen at a zoom. Editing touches indices alone; drawView is where they become RGB, through a
 * colour table passed in by the caller. Points are checked against the picture's edge by one
 * shared test, so a line may run outside and come back. Colour searches pack their colours into a
 * one-row RGB picture for matchColours and read the resulting indices back by position.
 */
#include "ui/editor/ImageOps.h"

#include "core/exchange/ColourMatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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

QRgb* row(QImage& image, int y)
{
    return reinterpret_cast<QRgb*>(image.scanLine(y));
}

// Three bytes per colour, as the matcher takes them.
RgbImage coloursToMatch(const QList<Rgb>& colours)
{
    // One row, one pixel per colour, so the pixel at position i of the match answers for colour i;
    // colour 2, for example, sits in bytes 6 to 8.
    RgbImage picture{int(colours.size()), 1, QByteArray(3 * colours.size(), '\0')};
    for (qsizetype i = 0; i < colours.size(); ++i) {
        picture.rgb[3 * i] = static_cast<char>(colours[i].red);
        picture.rgb[3 * i + 1] = static_cast<char>(colours[i].green);
        picture.rgb[3 * i + 2] = static_cast<char>(colours[i].blue);
    }
    return picture;
}

} // namespace

IndexedImage blankIndices(int width, int height, quint8 index)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Widening before the multiplication keeps the byte count of a large picture from overflowing
    // an int.
    return {width, height, QByteArray(qsizetype(width) * height, static_cast<char>(index))};
}

void drawView(const IndexedImage& image, const QList<QRgb>& colours, int factor, QImage& target)
{
    factor = std::max(factor, 1);
    const QSize size(image.width * factor, image.height * factor);
    // A target that already fits is kept and fully overwritten, so repeated redraws at one zoom
    // need no new picture.
    if (target.size() != size || target.format() != kEditorFormat)
        target = QImage(size, kEditorFormat);
    // A pixel byte can be anything from 0 to 255, so a shorter table could be read past its end;
    // the view turns black instead.
    if (colours.size() < 256) {
        target.fill(Qt::black);
        return;
    }
    for (int y = 0; y < image.height; ++y) {
        const QByteArrayView in = image.row(y);
        QRgb* first = row(target, y * factor);
        // The index goes through quint8 because a plain char may be signed, which would make 200
        // negative. The OR sets the top byte of the 32-bit pixel, whatever the table holds there.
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
    // dy is kept negative, so one sum tracks both axes. From (0,0) to (3,1), dx is 3, dy is -1 and
    // the error starts at 2; the loop paints (0,0), (1,0) and (2,1), then stops at (3,1).
    int error = dx + dy;
    QPoint point = from;
    while (point != to) {
        setIndexClipped(image, point, index);
        // Taken once before either step, so both tests judge the same error and both may pass,
        // which makes a diagonal move.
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
    auto open = [&](int x, int y) {
        return !seen[size_t(y) * size_t(width) + size_t(x)] && !boundary.test(row(image, y)[x]);
    };

    std::vector<QPoint> pending{start};
    while (!pending.empty()) {
        const QPoint seed = pending.back();
        pending.pop_back();
        const int y = seed.y();
        // Another span may have covered this seed after it was pushed.
        if (!open(seed.x(), y))
            continue;
        int left = seed.x();
        int right = seed.x();
        while (left > 0 && open(left - 1, y))
            --left;
        while (right < width - 1 && open(right + 1, y))
            ++right;
        // The whole span is marked before the rows above and below are searched, so later seeds
        // cannot lead back into it.
        for (int x = left; x <= right; ++x) {
            seen[size_t(y) * size_t(width) + size_t(x)] = 1;
            row(image, y)[x] = fill;
        }
        for (const int next : {y - 1, y + 1}) {
            if (next < 0 || next >= height)
                continue;
            // Only the first open pixel of each run next to the span becomes a seed; the run is
            // widened when it is popped. With a span from 2 to 6 and a closed pixel at 4 in the
            // next row, the seeds are 2 and 5.
            for (int x = left; x <= right; ++x)
                if (open(x, next) && (x == left || !open(x - 1, next)))
                    pending.emplace_back(x, next);
        }
    }
}

PaletteEntries blackEntries(const Palette& palette)
{
    PaletteEntries black;
    // The comparison is exact, so an entry of 1, 0, 0 does not count as black.
    for (int k = 0; k < 256; ++k)
        black.set(size_t(k), palette.colour(k) == Rgb{});
    return black;
}

quint8 nearestEntry(const Palette& palette, Rgb colour)
{
    const ColourMatch match = matchColours(coloursToMatch({colour}), palette.colourTable());
    return match.image.isNull() ? 0 : match.image.at(0, 0);
}

void invertColours(IndexedImage& image, const Palette& palette)
{
    // A picture holds at most 256 colours, so each entry's inverse is matched
    // once and the pixels only look their new index up.
    QList<Rgb> inverses(256);
    for (int k = 0; k < 256; ++k) {
        const Rgb c = palette.colour(k);
        inverses[k] = Rgb{quint8(255 - c.red), quint8(255 - c.green), quint8(255 - c.blue)};
    }
    const ColourMatch match = matchColours(coloursToMatch(inverses), palette.colourTable());
    // Without a full table of 256 answers the picture is left as it was.
    if (match.image.width != 256)
        return;
    // The match result serves as a lookup table: a pixel holding 7 takes the byte at position 7.
    for (char& pixel : image.pixels)
        pixel = match.image.pixels[static_cast<quint8>(pixel)];
}

QPoint imagePixel(QPointF canvasPosition, int zoom)
{
    // A zoom below 1 counts as 1, which also rules out dividing by zero.
    const double factor = zoom < 1 ? 1.0 : double(zoom);
    // A plain cast would round -0.5 to 0 and hit the first column; floor gives -1, outside the
    // picture. At zoom 3, position 7.5 gives pixel 2.
    return {int(std::floor(canvasPosition.x() / factor)), int(std::floor(canvasPosition.y() / factor))};
}

} // namespace quill
