#pragma once

#include "core/pix/IndexedImage.h"
#include "core/pix/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <utility>

namespace quill {

enum class FrameCheck {
    Ok,          // a picture of the frame's size: its pixels replace the frame's
    Missing,     // no picture: the frame stays as it is
    SizeDiffers, // refuses the whole import
    Unusable,    // not readable, or without a palette: refuses the whole import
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
    qint64 changedPixels = 0; // Ok frames: pixels whose index the import changes
    QString problem;          // Unusable frames: why
};

// What importing a folder of pictures into a PIX file would do, worked out
// before anything is written.
struct SetImportPlan {
    bool byManifest = false; // else by the set export's default names
    QList<FramePlan> frames; // every frame of the file, in order
    QList<std::pair<int, IndexedImage>> pictures; // the Ok frames' new pixels
    QString refusal; // the first frame whose picture refuses the import; empty when it may go ahead
};

using PlanProgress = std::function<void(int done, int total)>;

// Finds each frame's picture in `dir`: by the manifest when there is one (the
// n-th frame of a name takes the n-th entry of that name), else by the names
// the set export gives, BMP before PNG; file names are matched without regard
// to case. Pictures give their indices unchanged (8-bit BMP, indexed PNG); a
// picture without a palette, like one of the wrong size, refuses the import.
Result<SetImportPlan> planSetImport(const QString& pixPath, const QString& dir, const PlanProgress& progress = {});

} // namespace quill
