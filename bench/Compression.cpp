#include "Disk.h"

#include "Report.h"

#include "core/pix/FileIo.h"
#include "core/pix/PixLayout.h"
#include "core/pix/PngWriter.h"

#include <cstdio>
#include <vector>

namespace quill::bench {

namespace {

struct Choice {
    const char* name;
    PngCompression compression;
};

struct Cost {
    double ms = 0;
    qint64 bytes = 0;
};

Cost encodeAll(const std::vector<IndexedImage>& frames, const QByteArray& table, const PngCompression& compression)
{
    Cost cost;
    PngOptions options;
    options.threads = 1;
    options.compression = compression;
    cost.ms = medianMs(3, [&] {
        cost.bytes = 0;
        for (const IndexedImage& frame : frames)
            cost.bytes += encodeIndexedPngFile(frame, table, options).value().size();
    });
    return cost;
}

std::vector<IndexedImage> framesOf(const QString& path)
{
    const QByteArray pix = readWholeFile(path).value();
    std::vector<IndexedImage> frames;
    for (const FrameLocation& frame : indexFrames(pix).frames)
        frames.push_back(readFramePixels(pix, frame));
    return frames;
}

} // namespace

// What the PNG encoder's effort buys, on one thread: the deflate level and
// strategy and the rows' filter, on texture-like frames (which the choice
// rests on) and flat ones. libpng and Pillow write indexed frames unfiltered
// at zlib's level 6, as the first line does. A 64 x 64 frame is one piece,
// deflated by libdeflate where the build has it; a 1024 x 1024 one is
// several, deflated by zlib (one thread here: the pieces are then only
// what they cost in size).
void benchPngLevels(const Workload& w)
{
    const QByteArray table(1024, '\x40');
    const std::vector<IndexedImage> small = framesOf(w.manyFrames);
    const std::vector<IndexedImage> flat = framesOf(w.flatFrames);
    const std::vector<IndexedImage> large{textureLikeFrame(1024, 1024, 5)};
    const PngCompression chosen;
    const Choice choices[] = {
        {"no filter, level 6", {6, PngFilter::None, false}}, {"no filter, level 1", {1, PngFilter::None, false}},
        {"no filter, level 3", {3, PngFilter::None, false}}, {"Sub, level 1", {1, PngFilter::Sub, false}},
        {"Sub, level 2", {2, PngFilter::Sub, false}},        {"Sub, level 3", {3, PngFilter::Sub, false}},
        {"Sub, level 6", {6, PngFilter::Sub, false}},        {"Up, level 3", {3, PngFilter::Up, false}},
        {"Sub, run lengths only", {6, PngFilter::Sub, true}},
    };
    std::printf("%-40s %22s | %22s | %22s\n", "PNG compression, 1 thread", "2000 texture-like 64", "1024 x 1024 texture-like",
                "2000 flat 64");
    for (const Choice& choice : choices) {
        const Cost a = encodeAll(small, table, choice.compression);
        const Cost b = encodeAll(large, table, choice.compression);
        const Cost c = encodeAll(flat, table, choice.compression);
        const bool isChosen = choice.compression.level == chosen.level && choice.compression.filter == chosen.filter &&
                              choice.compression.runLengthOnly == chosen.runLengthOnly;
        const QByteArray name = QByteArray("  ") + choice.name + (isChosen ? " (used)" : "");
        std::printf("%-40s %7.1f ms %7lld KiB | %7.1f ms %7lld KiB | %7.1f ms %7lld KiB\n", name.constData(), a.ms, a.bytes / 1024, b.ms,
                    b.bytes / 1024, c.ms, c.bytes / 1024);
    }
    std::fflush(stdout);
}

} // namespace quill::bench
