#pragma once

#include "core/exchange/ImportPlan.h"
#include "core/exchange/PictureCodecs.h"
#include "core/pix/IndexedImage.h"
#include "core/pix/Palette.h"
#include "core/pix/Result.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

namespace quill {

// A frame handed to another program (a paint program) as an indexed PNG in a
// work folder of the user's own, and taken back each time that program saves
// it. The pieces are the same for the window and the command line; watching
// the file and asking the user are theirs.

// The per-user work folder (under the cache location), made on first use and
// kept private to the user (mode 0700). Refused when what is found there is
// not a folder of the user's own, a link for instance.
Result<QString> externalEditFolder();

// The work file's name for a frame: the PIX file's name and the frame's,
// each less its extension, joined by '-' and cleaned as export names are
// (TEXTURES.PIX and BRICKS.PIX give TEXTURES-BRICKS.png).
QString externalEditFileName(const QString& pixPath, const QByteArray& frameName);

// What a file's size and modification time were when it was looked at.
struct FileStamp {
    qint64 size = -1; // -1: no regular file there
    qint64 modifiedNs = 0; // two saves within one second still differ

    static FileStamp of(const QString& path);
    bool exists() const { return size >= 0; }
    bool operator==(const FileStamp&) const = default;
};

// Whether a picture file has settled: a regular file that is still as it was
// when `earlier` was taken. A save that is still being written, or a file
// renamed into place since, has not.
bool hasSettled(const QString& path, const FileStamp& earlier);

// One frame out in another program.
struct ExternalEdit {
    QString pixPath;
    int frame = 0;          // the frame's number when last found
    QByteArray frameName;
    IndexedImage baseline;  // the frame's pixels as written out, or as last taken back
    QString workFile;
    FileStamp taken;        // the work file when it was written out or last taken back
};

// Writes frame `frame` of the PIX file into the work folder as an indexed
// PNG whose palette is all 256 entries of `game` (the palette in use at
// gamma 0, as an export writes it), replacing an earlier work file of that
// name, and gives the edit.
Result<ExternalEdit> beginExternalEdit(const QString& pixPath, int frame, const Palette& game, const PictureCodecs& codecs);

enum class EditOutcome {
    Done,             // the frame holds the picture now; `pixels` are what it holds
    Unchanged,        // the picture is the frame as it is: nothing to write
    NeedsColours,     // its colours are not the game's: `plan` is the match to ask about
    NeedsSize,        // its size is not the frame's: `plan.pictureSize` says which it is
    Refused,          // nothing was written; `reason` says why
    ChangedMeanwhile, // the frame in the file is not what went out: `pixels` wait for the user's word
};

struct EditResult {
    EditOutcome outcome = EditOutcome::Refused;
    QString reason;
    ImportPlan plan;
    IndexedImage pixels;
    int frame = -1; // where the frame was found under the lock

    static EditResult refused(const QString& why);
};

// Which size the picture is judged for: the frame's as it is, or (on the
// user's word) its own, the frame then taking it.
enum class EditSize { Frame, Picture };

// Reads the work file and judges it by the one import planner (colours
// matched on request, as the Import window asks): a picture whose colours
// agree with `game` is written into the frame at once, locked and backed up
// like every change, unless the frame changed meanwhile.
EditResult takeBackExternalEdit(const ExternalEdit& edit, const std::optional<Palette>& game, ImportChoice choice,
                                const PictureCodecs& codecs, EditSize size = EditSize::Frame);

// Whether a frame found changed meanwhile may be written over.
enum class Meanwhile { Refuse, Overwrite };

// Writes `pixels` into the frame (found again under the lock: by its number,
// else by its name), which takes their size when it differs. Without the
// user's word a frame whose pixels are not the edit's baseline any more is
// left alone and reported as ChangedMeanwhile.
EditResult commitExternalEdit(const ExternalEdit& edit, const IndexedImage& pixels, Meanwhile meanwhile = Meanwhile::Refuse);

// The edit after a take-back that wrote the frame: its new baseline, the
// frame's number, and the work file as it was taken.
void acceptTakenBack(ExternalEdit& edit, const EditResult& result);

} // namespace quill
