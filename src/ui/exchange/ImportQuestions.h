#pragma once

#include "core/exchange/ImportPlan.h"
#include "core/pix/IndexedImage.h"
#include "core/pix/Result.h"

#include <QSize>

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

} // namespace quill
