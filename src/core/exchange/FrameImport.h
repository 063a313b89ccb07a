#pragma once

#include "core/exchange/FileOps.h"
#include "core/exchange/ImportPlan.h"
#include "core/pix/Palette.h"
#include "core/pix/PixDocument.h"
#include "core/pix/Result.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace quill {

// Finds the frame a picture goes into in the file as the lock lets it be
// read, which another program may have changed since the caller looked.
using FrameFinder = std::function<Result<int>(const PixDocument& file)>;

// The frame at `number` while that one still has `name`, else the first
// frame of that name.
Result<int> frameNamed(const PixDocument& file, int number, const QByteArray& name);

// What the frame found under the lock gets, decided there: an error writes nothing.
using FramePixels = std::function<Result<IndexedImage>(const PixDocument& file, int frame)>;

// The one write of a frame's pixels under the file's lock, with its backup
// and one-step replacement: the frame is found by `find` and given what
// `decide` says. With `resize` the frame may take another size, and its size
// fields and block lengths follow; the bytes around it are streamed from the
// file as read either way.
Status writeFoundFrame(const QString& pixPath, const FrameFinder& find, const FramePixels& decide, bool resize,
                       FileOps& ops = FileOps::system());

// A picture on its way into a frame, with everything the user said about it
// decided before the lock is taken: the colour choice (their "match" or
// "keep" is in `choice`) and whether the frame takes the picture's size.
struct FrameImport {
    FrameImport(DecodedPicture decoded, std::optional<Palette> palette, ImportChoice chosen)
        : picture(std::move(decoded)), game(std::move(palette)), choice(chosen)
    {
    }

    DecodedPicture picture;
    std::optional<Palette> game;
    ImportChoice choice;
    bool resize = false;
    ImportPlan plan; // made by planFor(), for a frame of `planned` size
    QSize planned;

    // Plans for a frame of `frame`'s size; a match, which can take seconds,
    // is made here, outside the lock.
    const ImportPlan& planFor(QSize frame);
};

// Writes the picture into the frame `find` names, under the file's lock, with
// its backup and one-step replacement. The plan made beforehand holds while
// the frame has the size it was made for; a frame another program resized
// meanwhile is judged again by the same rule and answers. Resizing, the frame
// takes the picture's size whatever size it has. Gives the plan that was
// written, or a refusal (nothing written) for the caller to word.
Result<ImportPlan> importUnderLock(const QString& pixPath, const FrameFinder& find, const FrameImport& import,
                                   FileOps& ops = FileOps::system());

} // namespace quill
