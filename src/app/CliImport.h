#pragma once

#include "core/exchange/FileOps.h"
#include "core/exchange/ImportPlan.h"
#include "core/pix/Palette.h"
#include "core/pix/Result.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace quill {

// How import and import-set of quillmark-cli judge a picture's colours.

// The palette of the game in `gameDir` that pictures are compared with, at
// gamma 0; none when `gameDir` is empty or holds no such palette file: with no
// game known, a picture's index values are taken as they are.
std::optional<Palette> importPalette(const QString& gameDir, PaletteKind kind);

// The game a picture's colours are judged by (and whose palette `palette`
// writes): `named` (--game) when given, else the game `place` lies in (the
// first folder upwards from the PIX file, or pack's OUT, that holds
// data/reg/palettes; no place, no such game), else the game stored by set-game;
// empty when there is none of them. The game so chosen must hold the palette
// file of `kind`: one without it is a failure, not "no game", since its
// pictures would otherwise be taken by their index values alone.
Result<QString> importGameDir(const QString& named, const QString& place, PaletteKind kind);

// The options that would let a refused import go ahead (--match,
// --keep-indices, --game), as a sentence; empty when none would.
QString optionsHint(Refusal refusal, ColourFit fit);

// The plan's reason for refusing, followed by optionsHint.
QString refusalWithOptions(const ImportPlan& plan);

// What --match, --dither and --keep-indices ask for, and --transparent-index
// (the planner's own choice, 0, when not given).
ImportChoice importChoice(bool match, bool dither, bool keepIndices, std::optional<int> transparentIndex = {});

// What a match did, as the line a command prints; empty when the plan kept
// the picture's indices.
QString matchReport(const ImportPlan& plan);

// A picture for a frame of the picture's own size (add, pack, import
// --resize), judged as import judges it.
struct PicturePixels {
    IndexedImage pixels;
    QString report; // matchReport's line
};
Result<PicturePixels> pictureAtOwnSize(const QString& picturePath, const std::optional<Palette>& game, ImportChoice choice);

// import FILE FRAME PICTURE: the frame `wanted` names (as findFrame reads
// it), from the picture at `picturePath`. The picture is judged against
// `frameSize`, the frame's size when the file was first read, and the frame is
// looked up again in the file as its lock lets it be read: another program's
// change in between moves the picture with its frame, and a change of its size
// has it judged again. Gives what to print (the counts of a match; empty when
// the indices were kept), or the one line of a refusal.
Result<QString> importPicture(const QString& pixPath, const QString& wanted, QSize frameSize, const QString& picturePath,
                              const std::optional<Palette>& game, ImportChoice choice, FileOps& ops = FileOps::system());

} // namespace quill
