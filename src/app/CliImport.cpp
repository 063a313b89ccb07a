/*
 * Turns a picture file into pixels for a PIX frame, and words a refusal together with the options
 * that would get past it. A picture is offered to the core's own decoder first and goes to the
 * codecs only when that one declines it. importGameDir picks the game, importPalette loads its
 * palette, and importChoice puts the switches in the planner's terms. With these, importPicture
 * plans once without the lock and writes under it, while pictureAtOwnSize plans against the
 * picture's own size and writes nothing.
 */
#include "app/CliImport.h"

#include "app/CliCodecs.h"
#include "app/CliCommon.h"
#include "core/exchange/FrameImport.h"
#include "core/exchange/TreeExport.h"
#include "core/pix/FileIo.h"
#include "core/pix/GamePaths.h"

#include <QDir>
#include <QFileInfo>

namespace quill {

namespace {

QString palettePath(const QString& gameDir, PaletteKind kind)
{
    return resolveGamePath(gameDir, QString::fromLatin1(kind == PaletteKind::Menu ? kMenuPalettePath : kDefaultPalettePath));
}

bool holdsPalette(const QString& gameDir, PaletteKind kind)
{
    // A folder of that name does not count as the palette, and an empty `gameDir` ends the test
    // before a path is built from it.
    return !gameDir.isEmpty() && QFileInfo(palettePath(gameDir, kind)).isFile();
}

// A picture read whole: the core's own reader may keep its buffer as the
// pixels, so a large one is held once.
Result<DecodedPicture> decodeReadPicture(Result<QByteArray>&& file)
{
    // `file` must hold a value: both callers test it first. An answer from the core is final even
    // when it is a failure, so a damaged picture it recognises is not tried again with the codecs.
    if (std::optional<Result<DecodedPicture>> own = decodeOwnPicture(std::move(file).value()))
        return std::move(*own);
    return decodeAnyPicture(file.value());
}

} // namespace

Result<DecodedPicture> decodeAnyPicture(QByteArrayView file)
{
    if (std::optional<Result<DecodedPicture>> own = decodeOwnPicture(file))
        return std::move(*own);
    // The purpose only says what the codecs are wanted for; decodePicture gets the same bytes
    // either way.
    const QString purpose = isPngFile(file) ? QStringLiteral("read PNG pictures") : QStringLiteral("read BMP pictures of more than 8 bits per pixel");
    return withCodecs(purpose, [&](const PictureCodecs& codecs) { return codecs.decodePicture(file); });
}

Result<FrameFileFormat> setFileFormat(bool png)
{
    return png ? pngFileFormat() : bmpFileFormat();
}

std::optional<Palette> importPalette(const QString& gameDir, PaletteKind kind)
{
    if (!holdsPalette(gameDir, kind))
        return std::nullopt;
    return loadGamePalette(gameDir, kind);
}

Result<QString> importGameDir(const QString& named, const QString& place, PaletteKind kind)
{
    auto missing = [&](const QString& dir) { return QDir::toNativeSeparators(palettePath(dir, kind)); };
    // The first source that names a game settles the matter: a --game folder without the palette
    // fails here instead of falling through to another game.
    if (!named.isEmpty()) {
        if (!holdsPalette(named, kind))
            return Error{QStringLiteral("--game %1: there is no palette file %2").arg(named, missing(named))};
        return named;
    }
    // absolutePath drops the last component, so for /g/data/a.pix the search starts at /g/data. An
    // empty place skips it, since QFileInfo defines no absolute path for one.
    if (const QString above = place.isEmpty() ? QString() : gameDirAbove(QFileInfo(place).absolutePath()); !above.isEmpty()) {
        if (!holdsPalette(above, kind))
            return Error{QStringLiteral("%1 lies in the game folder %2, which has no palette file %3; name the game with --game DIR.")
                             .arg(place, QDir::toNativeSeparators(above), missing(above))};
        return above;
    }
    // Success may still carry an empty string, meaning that no game is known, so a caller that
    // needs one has to test for it, as runPalette does.
    const QString stored = storedGameDir();
    if (!stored.isEmpty() && !holdsPalette(stored, kind))
        return Error{QStringLiteral("The stored game %1 has no palette file %2; store the game folder with set-game DIR, or name "
                                    "it with --game DIR.")
                         .arg(stored, missing(stored))};
    return stored;
}

QString optionsHint(Refusal refusal, ColourFit fit)
{
    switch (refusal) {
    case Refusal::ColoursDiffer:
        if (fit == ColourFit::OwnPalette)
            return QStringLiteral("Use --match to match its colours to the palette, or --keep-indices to take its index values as they are.");
        return QStringLiteral("Use --match to match its colours to the palette.");
    case Refusal::NoIndices:
        return QStringLiteral("Use --match instead of --keep-indices.");
    case Refusal::NoGamePalette:
        return QStringLiteral("Name the game with --game DIR (or store it with set-game) and use --match.");
    case Refusal::SizeDiffers:
        return QStringLiteral("Use --resize to give the frame the picture's size.");
    // Listed instead of a default, so that a compiler can warn when a new Refusal has no case
    // here.
    case Refusal::None:
    case Refusal::Damaged:
        break;
    }
    return {};
}

QString refusalWithOptions(const ImportPlan& plan)
{
    const QString hint = optionsHint(plan.refusal, plan.fit);
    return hint.isEmpty() ? plan.reason : plan.reason + QLatin1Char(' ') + hint;
}

ImportChoice importChoice(bool match, bool dither, bool keepIndices, std::optional<int> transparentIndex)
{
    ImportChoice choice;
    choice.transparentIndex = transparentIndex.value_or(choice.transparentIndex);
    // Matching is tested first and wins if --keep-indices is set too. --dither alone also gives
    // Match; with none of the three, `colours` keeps ImportChoice's default.
    if (match || dither)
        choice.colours = ColourChoice::Match;
    else if (keepIndices)
        choice.colours = ColourChoice::KeepIndices;
    choice.dithering = dither ? Dithering::FloydSteinberg : Dithering::None;
    return choice;
}

Result<QString> importPicture(const QString& pixPath, const QString& wanted, QSize frameSize, const QString& picturePath,
                              const std::optional<Palette>& game, ImportChoice choice, FileOps& ops)
{
    Result<QByteArray> file = readPictureArgument(picturePath);
    if (!file)
        return file.failure();
    Result<DecodedPicture> picture = decodeReadPicture(std::move(file));
    // refusedPicture gives a decoding failure the form of a plan, so one function words both kinds
    // of refusal.
    if (!picture)
        return picture.failure().reworded(refusalWithOptions(refusedPicture(picture.error())));
    FrameImport import{std::move(picture).value(), game, choice};
    // Judged before the lock, which a match (seconds for a large picture)
    // would otherwise hold from every other writer.
    if (import.planFor(frameSize).action == ImportAction::Refuse)
        return Error{refusalWithOptions(import.plan)};
    const Result<ImportPlan> written =
        importUnderLock(pixPath, [&](const PixDocument& pix) { return findFrame(pix.index(), wanted); }, import, ops);
    if (!written)
        return written.failure();
    // The plan made under the lock can refuse although the first did not, for instance after the
    // frame's size has changed, so a written result still needs its action checked.
    if (written->action == ImportAction::Refuse)
        return Error{refusalWithOptions(written.value())};
    return matchReport(written.value());
}

QString matchReport(const ImportPlan& plan)
{
    // NeedsMatching remains the action after the match is done, which is how a matched picture is
    // told from one that kept its indices.
    if (plan.action != ImportAction::NeedsMatching)
        return QString();
    return matchCounts(plan.match) + QLatin1Char('\n');
}

Result<PicturePixels> pictureAtOwnSize(const QString& picturePath, const std::optional<Palette>& game, ImportChoice choice)
{
    Result<QByteArray> file = readPictureArgument(picturePath);
    if (!file)
        return file.failure();
    const Result<DecodedPicture> picture = decodeReadPicture(std::move(file));
    if (!picture)
        return picture.failure().reworded(QStringLiteral("%1: %2").arg(pictureName(picturePath), picture.error()));
    const ImportPlan plan = planImport(picture.value(), picture->size(), game, choice);
    if (plan.action == ImportAction::Refuse)
        return Error{QStringLiteral("%1: %2").arg(pictureName(picturePath), refusalWithOptions(plan))};
    return PicturePixels{plan.pixels(), matchReport(plan)};
}

} // namespace quill
