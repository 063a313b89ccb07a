#pragma once

#include "core/exchange/ImportPlan.h"
#include "core/pix/IndexedImage.h"
#include "core/pix/Palette.h"
#include "core/pix/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace quill {

enum class FrameCheck {
    Ok,            // a picture of the frame's size whose index values replace the frame's
    Matched,       // a picture of the frame's size whose colours were matched to the palette
    Missing,       // no picture: the frame stays as it is
    SizeDiffers,   // refuses the whole import
    ColoursDiffer, // colours not the palette's and no word on what to do (or nothing to keep): refuses the whole import
    Unusable,      // not readable: refuses the whole import
};

struct FramePlan {
    int index = 0;
    QByteArray name;
    int width = 0; // the frame's
    int height = 0;
    QString picture; // file name inside the folder, as found or (Missing) as looked for; empty when none was named
    FrameCheck check = FrameCheck::Missing;
    int pictureWidth = 0;
    int pictureHeight = 0;
    qint64 changedPixels = 0; // Ok and Matched frames: pixels whose index the import changes
    qint64 exact = 0;         // Matched frames: the match's counts
    qint64 moved = 0;
    qint64 approximated = 0;
    ColourFit fit = ColourFit::ColoursOnly; // frames with a readable picture of their size
    Refusal refusal = Refusal::None;         // frames whose picture refuses the import
    QString problem;                         // and why, in the planner's words
};

// What importing a folder of pictures into a PIX file would do, worked out
// before anything is written.
struct SetImportPlan {
    bool byManifest = false; // else by the set export's default names
    QList<FramePlan> frames; // every frame of the file, in order
    QList<std::pair<int, IndexedImage>> pictures; // the Ok and Matched frames' new pixels
    int refusedBy = -1; // the first frame whose picture refuses the import; -1 when it may go ahead
};

// How every picture of a set is judged: the game's palette at gamma 0 (none
// when no game is known) and the user's word, as for a single import.
struct SetImportRule {
    std::optional<Palette> game;
    ImportChoice choice;
};

using PlanProgress = std::function<void(int done, int total)>;

// Reads one picture file into indices or colours (decodePicture, or the core's
// own reader where it suffices).
using PictureDecoder = std::function<Result<DecodedPicture>(QByteArrayView file)>;

// Finds each frame's picture in `dir`: by the manifest when there is one (the
// n-th frame of a name takes the n-th entry of that name), else by the names
// the set export gives, BMP before PNG; file names are matched without regard
// to case. A frame of width or height 0 takes no picture and stays as it is.
// Each picture is read by `decode` and planned by planImport with
// `rule`; any refusal (size, colours, an unreadable file, one that is not a
// regular file) refuses the whole import. So does a manifest that is not a
// regular file, one that lists a frame number twice, and one that names a
// frame more often than the file has frames of that name.
Result<SetImportPlan> planSetImportWith(const PictureDecoder& decode, const QString& pixPath, const QString& dir,
                                        const SetImportRule& rule, const PlanProgress& progress = {});

} // namespace quill
