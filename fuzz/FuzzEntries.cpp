#include "FuzzEntries.h"

#include "core/exchange/BmpImport.h"
#include "core/game/ConfigFile.h"
#include "core/pix/BmpWriter.h"
#include "core/pix/IndexedImage.h"
#include "core/pix/Palette.h"
#include "core/pix/PixLayout.h"

#include <cstdio>
#include <cstdlib>

namespace quill::fuzz {

namespace {

// Frames above this are located and checked but their pixels are not copied:
// a damaged header may claim tens of megabytes, and the copy is the same code
// for every size.
constexpr qint64 kCopyLimit = qint64(1) << 20;

void require(bool promise, const char* what)
{
    if (!promise) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

} // namespace

void pixReader(QByteArrayView bytes)
{
    const FrameIndex index = indexFrames(bytes);
    require(index.ok() || !index.error.isEmpty(), "a failed index says why");
    const QByteArray table = buildColourTable({}, 0, PaletteKind::Default);
    for (qsizetype k = 0; k < index.frames.size(); ++k) {
        const FrameLocation& frame = index.frames[k];
        require(frame.rowLength <= kMaxDimension && frame.height <= kMaxDimension, "dimensions within the limit");
        require(frame.pixelCount() <= kMaxFramePixels, "frame within the pixel limit");
        require(k == 0 || frame.offset == index.frames[k - 1].nextOffset(), "frames follow one another");
        const LocateOutcome again = locateFrame(bytes, frame.offset);
        require(again.kind == LocateKind::Frame && again.frame.pixelOffset == frame.pixelOffset, "the locator agrees with the index");
        if (frame.pixelCount() > kCopyLimit)
            continue;
        const IndexedImage image = readFramePixels(bytes, frame);
        require(image.pixels.size() == frame.pixelCount(), "every pixel read or zero-filled");
        const QByteArray bmp = encodeBmp(image, table);
        require(bmp.size() == kBmpPixelDataOffset + bmpRowStride(image.width) * image.height, "BMP size as laid out");
    }
}

void paletteReader(QByteArrayView bytes)
{
    const int gamma = bytes.isEmpty() ? 0 : static_cast<unsigned char>(bytes[0]) % (kMaxGamma + 1);
    for (PaletteKind kind : {PaletteKind::Default, PaletteKind::Menu}) {
        const QByteArray table = buildColourTable(bytes, gamma, kind);
        require(table.size() == kColourTableSize, "a table is always 1024 bytes");
        for (int k = 0; k < 256; ++k)
            require(table[4 * k + 3] == 0, "the fourth byte of each entry is 0");
    }
}

void bmpDecoder(QByteArrayView bytes)
{
    const Result<IndexedImage> image = decodeIndexedBmp(bytes);
    if (!image) {
        require(!image.error().isEmpty(), "a refusal says why");
        return;
    }
    require(image->pixels.size() == qint64(image->width) * image->height, "pixels match the size");
    require(image->width <= kMaxDimension && image->height <= kMaxDimension && image->pixels.size() <= kMaxFramePixels,
            "decoded picture within the limits");
    const Result<IndexedImage> sized = decodeBmpForFrame(bytes, image->width, image->height);
    require(sized.ok() && sized->pixels == image->pixels, "the frame-sized reading agrees");
    const Result<IndexedImage> wrong = decodeBmpForFrame(bytes, image->width + 1, image->height);
    require(!wrong.ok(), "a picture of another size is refused");
}

void configReader(QByteArrayView bytes)
{
    const Settings settings = parseConfig(bytes.toByteArray());
    // Decoding never makes more characters than there were bytes.
    require(settings.carmaDir.size() <= kMaxDirBytes, "directory within its record");
    require(settings.param.size() <= kMaxParamBytes, "parameters within their record");
}

} // namespace quill::fuzz
