/*
 * Puts the import planner's verdict to the user and turns the answer into pixels. picturePixels
 * decodes a file once, plans it against the frame and asks about size first, then, through
 * askToMatch and askColourChoice, about colours. No frame is written here: the caller gets indices
 * or an error.
 */
#include "ui/exchange/ImportQuestions.h"

#include "images/PictureImport.h"
#include "ui/common/BusyCursor.h"
#include "ui/common/MessageBoxes.h"

namespace quill {

bool askToResize(QWidget* parent, QSize picture, QSize frame)
{
    return askYesNo(parent, QStringLiteral("The picture is %1 x %2 and the frame is %3 x %4.\r\rResize the frame to the picture's size?")
                                .arg(picture.width()).arg(picture.height()).arg(frame.width()).arg(frame.height()))
        == Answer::Yes;
}

Result<ColourChoice> askColourChoice(QWidget* parent, const ImportPlan& plan, const QString& shownWhere)
{
    const QString counts = matchCounts(plan.match) + QLatin1Char('.');
    // The leading space belongs to the inserted text, so an empty `shownWhere` leaves "matched
    // picture?" without a gap.
    const QString where = shownWhere.isEmpty() ? QString() : QStringLiteral(" shown ") + shownWhere;
    // A picture with colours only has no indices to keep, so No can only mean declining; the other
    // case needs a third button.
    if (plan.fit == ColourFit::ColoursOnly) {
        if (askYesNo(parent, QStringLiteral("The picture has no palette: its colours will be matched to the game's.\r%1\r\r"
                                            "Import the matched picture%2?").arg(counts, where)) != Answer::Yes)
            return Error::cancelled();
        return ColourChoice::Match;
    }
    const Answer answer = askYesNoCancel(parent, QStringLiteral("The picture's palette is not the game's.\r%1\r\r"
                                                                "Yes imports the matched picture%2; "
                                                                "No keeps the picture's own indices.").arg(counts, where));
    if (answer == Answer::Cancel)
        return Error::cancelled();
    return answer == Answer::Yes ? ColourChoice::Match : ColourChoice::KeepIndices;
}

Result<IndexedImage> askToMatch(QWidget* parent, const ImportPlan& plan, const QString& shownWhere)
{
    const Result<ColourChoice> choice = askColourChoice(parent, plan, shownWhere);
    if (!choice)
        return choice.failure();
    return choice.value() == ColourChoice::Match ? plan.match.image : plan.indices;
}

Result<IndexedImage> picturePixels(QWidget* parent, QByteArrayView file, std::optional<QSize> frame, const Palette& game, bool* resized)
{
    // Cleared first, so that every early return leaves it defined. It turns true on consent to the
    // new size, before the colours are settled, so it counts only when pixels come back.
    if (resized)
        *resized = false;
    Result<DecodedPicture> picture = Error{};
    {
        // The scope ends the busy cursor before a question can appear.
        BusyCursor busy;
        picture = decodePicture(file);
    }
    if (!picture)
        return picture.failure();
    const ImportChoice choice{ColourChoice::Match, Dithering::None};
    ImportPlan plan = planImport(picture.value(), frame.value_or(picture->size()), game, choice);
    // Without a frame the picture was planned at its own size, so there is nothing to ask; the
    // test also guards the dereference below.
    if (plan.refusal == Refusal::SizeDiffers && plan.pictureSize.isValid() && frame) {
        if (!askToResize(parent, plan.pictureSize, *frame))
            return Error::cancelled();
        if (resized)
            *resized = true;
        // Planned afresh at the picture's size, because the first plan stopped at the size. This
        // plan may still need matching or be refused.
        plan = planImport(picture.value(), plan.pictureSize, game, choice);
    }
    switch (plan.action) {
    case ImportAction::Keep:
        return plan.indices;
    case ImportAction::NeedsMatching:
        return askToMatch(parent, plan, QString());
    case ImportAction::Refuse:
        break;
    }
    return Error{plan.reason};
}

} // namespace quill
