#pragma once

// Small PIX files and the questions asked of them by the rewrite tests.
#include "core/exchange/BmpImport.h"
#include "core/exchange/FileOps.h"
#include "core/exchange/ImportPlan.h"
#include "core/exchange/PixRewrite.h"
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
    return Palette::fromPaletteFile({}, PaletteKind::Default).withGamma(7).colourTable();
}

inline QByteArray bmpOfFrame(const QByteArray& pix, int number)
{
    return encodeBmp(readFramePixels(pix, frameOf(pix, number)), greyTable());
}

// A BMP into a frame as the programs take one: the picture read and decoded,
// judged by the import rule against the frame's size as the file gives it,
// and the plan's pixels written by the locked rewrite. No game palette is
// known, so the picture's indices are kept as they are.
inline Status importBmp(const QString& pixPath, int frameNumber, const QString& bmpPath, FileOps& ops = FileOps::system())
{
    const Result<FileBytes> file = ops.readFile(bmpPath, Links::Followed);
    if (!file)
        return file.failure();
    Result<IndexedImage> decoded = decodeIndexedBmp(file->view());
    if (!decoded)
        return decoded.failure();
    const FrameLocation frame = frameNumber >= 0 ? frameOf(readFileOrFail(pixPath), frameNumber) : FrameLocation{};
    if (frame.height == 0) // no such frame: the rewrite says so, under the lock
        return rewriteFramePixels(pixPath, frameNumber, decoded.value(), ops);
    DecodedPicture picture;
    picture.indices = std::move(decoded).value();
    const ImportPlan plan = planImport(picture, QSize(frame.rowLength, frame.height), std::nullopt, ImportChoice{});
    if (plan.action == ImportAction::Refuse)
        return Error::refused(plan.reason);
    return rewriteFramePixels(pixPath, frameNumber, plan.pixels(), ops);
}

} // namespace quill::test
