#pragma once

#include "core/exchange/ColourMatch.h"
#include "core/pix/IndexedImage.h"
#include "core/pix/Palette.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

namespace quill {

// A picture as its file gives it, before anyone asks how it fits a frame.
// Either palette indices with the file's own colour table, or colours only
// (true colour, or grey of any depth, which carries no palette).
struct DecodedPicture {
    IndexedImage indices; // the file's own index values; null for colours only
    QByteArray ownTable;  // with indices: the file's colour table, 4-byte entries blue, green, red, 0
    RgbImage colours;     // colours only: the pixels' colours; null with indices
    QByteArray transparent; // one byte per pixel, non-zero where the file leaves the pixel out
                            // (alpha below half); empty when no pixel is transparent

    bool hasIndices() const { return !indices.isNull(); }
    QSize size() const;
    // The picture as its own colours show it; an index past its table is black.
    RgbImage look() const;
};

// What the user said about pictures whose colours are not the game's.
enum class ColourChoice {
    Unsaid,      // such a picture is refused, so that nothing is written the user did not ask for
    Match,       // its colours are matched to the game's palette
    KeepIndices, // its index values are taken as they are (a picture of colours only has none)
};

struct ImportChoice {
    ColourChoice colours = ColourChoice::Unsaid;
    Dithering dithering = Dithering::None; // for matching
    // A matched picture's transparent pixels get this index, and no other
    // pixel gets it unless its colour is exactly that entry's. The game's
    // textures show their holes with index 0.
    int transparentIndex = 0;
};

enum class ImportAction {
    Keep,          // the picture's index values become the frame's
    NeedsMatching, // its colours are matched to the game's palette: `match` is what the frame would get
    Refuse,        // nothing may be written; `reason` says why
};

// How the picture's colours stand to the game's palette.
enum class ColourFit {
    Agree,         // every index the picture uses has the game's colour in its own table
    OwnPalette,    // indices whose own colours differ from the game's in at least one used entry
    ColoursOnly,   // no indices at all
    NoGamePalette, // indices, and no game palette known to compare them with
};

enum class Refusal {
    None,
    Damaged,        // the file could not be read (set by the callers that decode)
    SizeDiffers,    // the picture is not the frame's size
    ColoursDiffer,  // colours not the game's, and the user said neither "match" nor "keep indices"
    NoIndices,      // "keep indices" asked of a picture of colours only
    NoGamePalette,  // colours only, and no game palette to match them to
};

struct ImportPlan {
    ImportAction action = ImportAction::Refuse;
    ColourFit fit = ColourFit::ColoursOnly;
    Refusal refusal = Refusal::None;
    QString reason;       // Refuse: for the user, in whole sentences
    QSize pictureSize;    // the picture's; not valid when it could not be read
    IndexedImage indices; // the picture's own index values (Keep, and NeedsMatching with indices)
    ColourMatch match;    // NeedsMatching: the matched frame and its counts

    // What the frame gets when the plan goes ahead: the kept indices or the match.
    const IndexedImage& pixels() const { return action == ImportAction::NeedsMatching ? match.image : indices; }
};

// The one import rule, for every way into a frame (the Import window, the
// command line's import and import-set, the editor):
//  1. a picture of another size than `frame` is refused, naming both sizes;
//  2. with indices: taken as they are when no game palette is known, when
//     the user keeps indices, or when the picture's own colours agree with
//     `game` on every index it uses (unused entries do not matter; colour
//     240 agrees in either of its forms, Palette::holds), a refusal naming
//     the first that does not;
//  3. otherwise its colours (its own table's, or its colours only) are
//     matched to `game` when the user asked for it (CIEDE2000, dithered if
//     asked; transparent pixels take choice.transparentIndex, see
//     matchColours), and it is refused when the user said nothing, when the user
//     asked to keep the indices of a picture that has none, or when no game
//     palette is known to match a picture of colours only.
// `game` is the palette the frame's indices mean, at gamma 0: the one an
// export writes. A caller that asks the user first plans with Match and asks
// on NeedsMatching; a picture with indices keeps them on the user's word by
// taking `indices` of that same plan.
ImportPlan planImport(const DecodedPicture& picture, QSize frame, const std::optional<Palette>& game, ImportChoice choice);

// Whether planImport takes the indices of a picture with the colour table
// `ownTable` as they are, whatever they are: with no game palette, when the
// user keeps indices, or when every entry agrees with `game`. Then the
// pixels need no look at all.
bool keepsIndicesUnseen(QByteArrayView ownTable, const std::optional<Palette>& game, ImportChoice choice);

// What a match did, as one line without its full stop: "N pixels matched
// exactly, K approximated", with ", M moved to another index of the same
// colour" after the first count when pixels changed index without changing
// colour, and ", T transparent" at the end when any pixel was.
QString matchCounts(const ColourMatch& match);

// A refusal for a picture that could not be read, in the plan's form.
ImportPlan refusedPicture(const QString& reason);

} // namespace quill
