#pragma once

#include "core/exchange/ImportPlan.h"
#include "core/pix/IndexedImage.h"
#include "core/pix/Palette.h"
#include "core/pix/Result.h"

#include <QByteArrayView>
#include <QSize>

#include <optional>

class QWidget;

namespace quill {

// The questions every way of putting a picture into a frame asks in the
// window (the Import window, a picture dropped on the view, one taken back
// from another program), so they read alike wherever they come from.

// Whether the frame is to take the picture's size.
bool askToResize(QWidget* parent, QSize picture, QSize frame);

// The pixels to write for a picture in other colours: the match, or its own
// indices when it has some and the user keeps them. An empty error means
// the user declined. `shownWhere` says where the match is on show, if anywhere.
Result<IndexedImage> askToMatch(QWidget* parent, const ImportPlan& plan, const QString& shownWhere);
// The same question, answered as the choice to plan with: Match, or
// KeepIndices for a picture that keeps its own.
Result<ColourChoice> askColourChoice(QWidget* parent, const ImportPlan& plan, const QString& shownWhere);

// The pixels a picture file gives a frame of `frame`'s size (its own size
// when none), by the import planner's rule and the questions above: another
// size is asked about (`resized` then says the frame takes the picture's),
// other colours too. An empty error means the user declined; any other is
// the reason the picture was refused.
Result<IndexedImage> picturePixels(QWidget* parent, QByteArrayView file, std::optional<QSize> frame, const Palette& game,
                                   bool* resized = nullptr);

} // namespace quill
