/*
 * Decides whether a decoded picture may go into a frame, and with which index values, without
 * touching a file. planImport checks the size first, then takes one path for pictures with palette
 * indices and another for pictures of colours only. Each path ends in one of three builders, for a
 * refused, kept or matched plan, which keep the action and the fields that go with it in step.
 */
#include "core/exchange/ImportPlan.h"

#include "core/exchange/PictureColours.h"

namespace quill {

namespace {

// Leaves `indices` and `match` at their defaults, so pixels() of a refused plan is a null image.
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

// Matches what the picture looks like, not its index numbers: an indexed picture is first coloured
// by its own table. Its indices are stored beside the match so that a caller can still switch to
// keeping them.
ImportPlan matched(const DecodedPicture& picture, ColourFit fit, const Palette& game, ImportChoice choice)
{
    ImportPlan plan;
    plan.action = ImportAction::NeedsMatching;
    plan.fit = fit;
    plan.indices = picture.indices;
    plan.match = matchColours(picture.look(), game.colourTable(), choice.dithering, {picture.transparent, choice.transparentIndex});
    return plan;
}

ImportPlan planColoursOnly(const DecodedPicture& picture, const std::optional<Palette>& game, ImportChoice choice)
{
    constexpr ColourFit fit = ColourFit::ColoursOnly;
    // Comes before the user's choice is looked at: without a game palette even KeepIndices is
    // answered with NoGamePalette, not NoIndices.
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
    const bool agree = coloursAgree(picture.indices, picture.ownTable, game->colourTable());
    const ColourFit fit = agree ? ColourFit::Agree : ColourFit::OwnPalette;
    // Agreement outranks Match: index values that already show the game's colours are not replaced
    // by others, and no dithering is applied.
    if (agree || choice.colours == ColourChoice::KeepIndices)
        return kept(picture, fit);
    if (choice.colours == ColourChoice::Match)
        return matched(picture, fit, *game, choice);
    return refused(Refusal::ColoursDiffer, fit,
                   QStringLiteral("The picture's own colour table gives its pixels other colours than the game's palette "
                                  "does, so its index values would show other colours in the game."));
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
    // Used only for a size refusal, where no colours have been compared: OwnPalette then says no
    // more than that the picture has indices. The two planning functions work out their own fit.
    const ColourFit fit = picture.hasIndices() ? ColourFit::OwnPalette : ColourFit::ColoursOnly;
    // A 320 x 200 picture for a 320 x 240 frame stops here, before the costlier colour matching.
    ImportPlan plan = size != frame ? refused(Refusal::SizeDiffers, fit,
                                              QStringLiteral("The picture is %1 x %2 but the frame is %3 x %4.")
                                                  .arg(size.width()).arg(size.height()).arg(frame.width()).arg(frame.height()))
                      : picture.hasIndices() ? planIndices(picture, game, choice)
                                             : planColoursOnly(picture, game, choice);
    // Set here for every outcome, because the builders do not fill it in.
    plan.pictureSize = size;
    return plan;
}

ImportPlan refusedPicture(const QString& reason)
{
    // pictureSize stays an invalid QSize, which tells this case from a picture whose size was
    // read.
    return refused(Refusal::Damaged, ColourFit::ColoursOnly, reason);
}

} // namespace quill
