/*
 * Decides whether a decoded picture can go into a frame, and with which index values. planImport
 * compares sizes first, then takes one path for pictures with indices and another for pictures of
 * colours only; each ends in a plan that keeps the indices, holds a finished match, or refuses
 * with a reason. Nothing here touches a file: the plan carries the pixels for the caller to write.
 * keepsIndicesUnseen answers part of the same question from the colour table alone.
 */
#include "core/exchange/ImportPlan.h"

#include "core/exchange/PictureColours.h"

#include <array>

namespace quill {

namespace {

ImportPlan refused(Refusal refusal, ColourFit fit, const QString& reason)
{
    ImportPlan plan;
    plan.action = ImportAction::Refuse;
    plan.refusal = refusal;
    plan.fit = fit;
    plan.reason = reason;
    return plan;
}

ImportPlan kept(const DecodedPicture& picture, ColourFit fit)
{
    ImportPlan plan;
    plan.action = ImportAction::Keep;
    plan.fit = fit;
    plan.indices = picture.indices;
    return plan;
}

// A match gives each colour its lowest index, so a pixel whose own index
// already had its colour may come back at another one of that colour (the
// palette holds some colours twice): those are told apart from the pixels
// that kept their index.
qint64 movedPixels(const DecodedPicture& picture, const Palette& game, const ColourMatch& match)
{
    // Worked out once per table entry, so that the loop over the pixels needs only a lookup.
    std::array<bool, 256> agrees{};
    for (int k = 0; k < 256; ++k)
        agrees[size_t(k)] = entryAgrees(picture.ownTable, k, game);
    const QByteArray& mask = picture.transparent;
    const QByteArray& own = picture.indices.pixels;
    qint64 moved = 0;
    for (qsizetype p = 0; p < own.size() && p < match.image.pixels.size(); ++p) {
        // The mask is empty when no pixel is transparent, so its size is tested before it is read.
        // Holes are left out because their index comes from the user's choice, not from their
        // colour.
        const bool hole = mask.size() == own.size() && mask[p] != 0;
        // If entries 5 and 9 hold the same colour, a pixel of index 9 that comes back as 5 has
        // moved. One whose own entry disagrees with the game is not counted, as its colour was in
        // question anyway. The cast keeps indices above 127 from becoming negative where char is
        // signed.
        moved += !hole && agrees[static_cast<unsigned char>(own[p])] && own[p] != match.image.pixels[p];
    }
    return moved;
}

ImportPlan matched(const DecodedPicture& picture, ColourFit fit, const Palette& game, ImportChoice choice)
{
    ImportPlan plan;
    // NeedsMatching does not mean the work is still to be done: the match is computed here, and
    // pixels() returns its image.
    plan.action = ImportAction::NeedsMatching;
    plan.fit = fit;
    plan.indices = picture.indices;
    const Transparency holes{picture.transparent, choice.transparentIndex};
    // Without indices no pixel had an earlier index to move from, so `moved` is not worked out.
    if (!picture.hasIndices()) {
        plan.match = matchColours(picture.colours, game.colourTable(), choice.dithering, holes);
        return plan;
    }
    // The colours to match come from the table passed through tableInGameColours, not straight
    // from ownTable as look() shows them.
    const RgbImage look = colouredBy(picture.indices, tableInGameColours(picture.ownTable, game));
    plan.match = matchColours(look, game.colourTable(), choice.dithering, holes);
    plan.match.moved = movedPixels(picture, game, plan.match);
    // Moved pixels kept their colour and are taken out of the exact count, so that none is counted
    // twice: 100 exact with 8 moved becomes 92 and 8.
    plan.match.exact -= plan.match.moved;
    return plan;
}

QString colourText(Rgb colour)
{
    return QStringLiteral("%1,%2,%3").arg(colour.red).arg(colour.green).arg(colour.blue);
}

QString disagreementText(const ColourDisagreement& differ)
{
    QString game = colourText(differ.game);
    if (differ.gameFile != differ.game)
        game += QStringLiteral(" (or %1, as the palette file stores it)").arg(colourText(differ.gameFile));
    // No own colour means the index is beyond the picture's table, so there is only the game's
    // colour to name.
    if (!differ.own)
        return QStringLiteral("index %1 lies past the end of the picture's colour table and is %2 in the palette")
            .arg(differ.index).arg(game);
    return QStringLiteral("index %1 is %2 in the picture and %3 in the palette").arg(differ.index).arg(colourText(*differ.own), game);
}

ImportPlan planColoursOnly(const DecodedPicture& picture, const std::optional<Palette>& game, ImportChoice choice)
{
    constexpr ColourFit fit = ColourFit::ColoursOnly;
    // Comes before the user's choice is looked at: without a game palette even KeepIndices is
    // refused as NoGamePalette, not as NoIndices.
    if (!game)
        return refused(Refusal::NoGamePalette, fit,
                       QStringLiteral("The picture has no palette (it is true-colour or grey-scale), and no game palette is known "
                                      "to match its colours to."));
    if (choice.colours == ColourChoice::Match)
        return matched(picture, fit, *game, choice);
    if (choice.colours == ColourChoice::KeepIndices)
        return refused(Refusal::NoIndices, fit,
                       QStringLiteral("The picture has no palette (it is true-colour or grey-scale), so it has no palette "
                                      "indices to keep: its colours must be matched to the game's palette."));
    return refused(Refusal::ColoursDiffer, fit,
                   QStringLiteral("The picture has no palette (it is true-colour or grey-scale): its colours must be matched "
                                  "to the game's palette."));
}

ImportPlan planIndices(const DecodedPicture& picture, const std::optional<Palette>& game, ImportChoice choice)
{
    // With nothing to compare against, the indices are kept whatever the choice, even Match.
    if (!game)
        return kept(picture, ColourFit::NoGamePalette);
    const std::optional<ColourDisagreement> differ = firstDisagreement(picture.indices, picture.ownTable, *game);
    const ColourFit fit = !differ ? ColourFit::Agree : ColourFit::OwnPalette;
    // Agreement wins over Match, so a picture that already fits keeps its exact indices and skips
    // the matching. When KeepIndices overrides a difference, `fit` still says OwnPalette, so the
    // caller can tell the two cases apart.
    if (!differ || choice.colours == ColourChoice::KeepIndices)
        return kept(picture, fit);
    if (choice.colours == ColourChoice::Match)
        return matched(picture, fit, *game, choice);
    return refused(Refusal::ColoursDiffer, fit,
                   QStringLiteral("The picture's own colour table gives its pixels other colours than the game's palette "
                                  "does, so its index values would show other colours in the game (%1).")
                       .arg(disagreementText(*differ)));
}

} // namespace

QSize DecodedPicture::size() const
{
    return hasIndices() ? QSize(indices.width, indices.height) : QSize(colours.width, colours.height);
}

RgbImage DecodedPicture::look() const
{
    return hasIndices() ? colouredBy(indices, ownTable) : colours;
}

ImportPlan planImport(const DecodedPicture& picture, QSize frame, const std::optional<Palette>& game, ImportChoice choice)
{
    const QSize size = picture.size();
    // Used only for the size refusal, where no colours have been compared; there OwnPalette says
    // just that the picture has indices.
    const ColourFit fit = picture.hasIndices() ? ColourFit::OwnPalette : ColourFit::ColoursOnly;
    // Size is judged first, so no time goes into matching a picture that cannot fit.
    ImportPlan plan = size != frame ? refused(Refusal::SizeDiffers, fit,
                                              QStringLiteral("The picture is %1 x %2 but the frame is %3 x %4.")
                                                  .arg(size.width()).arg(size.height()).arg(frame.width()).arg(frame.height()))
                      : picture.hasIndices() ? planIndices(picture, game, choice)
                                             : planColoursOnly(picture, game, choice);
    // Set here for every outcome, since the helpers leave it invalid. A plan from refusedPicture
    // does not pass this line and keeps an invalid size.
    plan.pictureSize = size;
    return plan;
}

QString matchCounts(const ColourMatch& match)
{
    // With 92 exact, 8 moved, 3 approximated and none transparent: "92 pixels matched exactly, 8
    // moved to another index of the same colour, 3 approximated".
    QString counts = QStringLiteral("%1 pixels matched exactly").arg(match.exact);
    if (match.moved != 0)
        counts += QStringLiteral(", %1 moved to another index of the same colour").arg(match.moved);
    counts += QStringLiteral(", %1 approximated").arg(match.approximated);
    if (match.transparent != 0)
        counts += QStringLiteral(", %1 transparent").arg(match.transparent);
    return counts;
}

ImportPlan refusedPicture(const QString& reason)
{
    return refused(Refusal::Damaged, ColourFit::ColoursOnly, reason);
}

bool keepsIndicesUnseen(QByteArrayView ownTable, const std::optional<Palette>& game, ImportChoice choice)
{
    if (!game || choice.colours == ColourChoice::KeepIndices)
        return true;
    // Stricter than planIndices, which looks only at the indices in use: one differing entry gives
    // false even if no pixel uses it. So false means that the pixels must be examined, not that
    // the picture is refused, and true says nothing about its size.
    for (int k = 0; k < 256; ++k) {
        if (!entryAgrees(ownTable, k, *game))
            return false;
    }
    return true;
}

} // namespace quill
