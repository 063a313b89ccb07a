/*
 * Builds a two-frame PIX file in memory, with content that varies by seed, and turns a single
 * frame of a PIX back into a BMP by way of frameOf.
 */
#pragma once

// Small PIX files and the questions asked of them by the rewrite tests.
#include "core/pix/BmpWriter.h"
#include "core/pix/Palette.h"
#include "core/pix/PixLayout.h"
#include "support/Fixtures.h"

namespace quill::test {

inline QByteArray twoFramePix(int seed = 0)
{
    return encodePix({patternFrame("FIRST.PIX", 8, 4, seed), patternFrame("SECOND.PIX", 13, 7, seed + 1)});
}

inline FrameLocation frameOf(const QByteArray& pix, int number)
{
    const FrameIndex index = indexFrames(pix);
    // A number past the last frame gives a default FrameLocation; number must not be negative.
    return number < index.frames.size() ? index.frames[number] : FrameLocation{};
}

inline QByteArray greyTable()
{
    return buildColourTable({}, 7, PaletteKind::Default);
}

inline QByteArray bmpOfFrame(const QByteArray& pix, int number)
{
    return encodeBmp(readFramePixels(pix, frameOf(pix, number)), greyTable());
}

} // namespace quill::test
