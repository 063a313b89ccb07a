#include "ui/editor/EditorWindow.h"

#include "core/exchange/PixRewrite.h"
#include "core/pix/PixDocument.h"
#include "ui/common/BusyCursor.h"
#include "ui/common/MessageBoxes.h"

#include <QCloseEvent>

namespace quill {

namespace {

// Whether frame `number` of the file as it now is still is the frame the
// editor read: the same name and the same size.
bool sameFrame(const PixDocument& now, int number, const QString& name, const IndexedImage& frame)
{
    if (number < 0 || number >= now.frameCount())
        return false;
    const FrameLocation& location = now.location(number);
    return now.frameName(number) == name && location.rowLength == frame.width && location.height == frame.height;
}

} // namespace

// Another program may have rewritten the file while the editor was open (its
// frames reordered, say): the frame number alone could then lead to another
// frame of the same size. So the file is read again, and a file that changed
// is written only where the frame still is the one the editor read.
Status EditorWindow::writeFrame()
{
    const Result<PixDocumentPtr> now = PixDocument::open(m_pixPath);
    if (!now)
        return Error{now.error()};
    if (now.value()->identity() != m_identity && !sameFrame(*now.value(), m_frameNumber, m_frameName, m_swap))
        return Error{QStringLiteral("The PIX file was changed by another program since the editor opened it, and "
                                    "frame %1 is no longer \"%2\" (%3 x %4).")
                         .arg(m_frameNumber)
                         .arg(m_frameName)
                         .arg(m_swap.width)
                         .arg(m_swap.height)};
    const Status written = rewriteFramePixels(m_pixPath, m_frameNumber, m_swap);
    // The file as this save left it: a later save checks against that.
    if (written)
        m_identity = FileIdentity::of(m_pixPath);
    return written;
}

EditorWindow::SaveOutcome EditorWindow::save()
{
    if (askYesNo(this, QStringLiteral("This will save your image and replace the original (A backup of the original "
                                      "will be made).\r\rAre you sure?")) != Answer::Yes)
        return SaveOutcome::Declined;
    Status written;
    {
        const BusyCursor busy;
        written = writeFrame();
    }
    if (!written) {
        showStop(this, QStringLiteral("The image was not saved to %1; the PIX file is as it was.\r\r%2")
                           .arg(m_frameName, written.error()));
        return SaveOutcome::Failed;
    }
    m_imageChanged = false;
    const Answer close = askYesNo(this, QStringLiteral("Image Saved...\r\rDo you want to close the Editor?"));
    return close == Answer::Yes ? SaveOutcome::SavedClose : SaveOutcome::SavedStayOpen;
}

void EditorWindow::saveItemClicked()
{
    if (save() == SaveOutcome::SavedClose)
        close();
}

void EditorWindow::closeEvent(QCloseEvent* event)
{
    if (m_imageChanged) {
        const Answer answer = askYesNoCancel(this, QStringLiteral("Save Changes?"));
        // A save that failed keeps the window open: closing would throw away
        // the only copy of the picture.
        if (answer == Answer::Cancel || (answer == Answer::Yes && save() == SaveOutcome::Failed)) {
            event->ignore();
            return;
        }
    }
    QDialog::closeEvent(event);
}

} // namespace quill
