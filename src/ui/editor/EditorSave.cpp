#include "ui/editor/EditorWindow.h"

#include "core/exchange/Manifest.h"
#include "core/exchange/PixRewrite.h"
#include "ui/common/BusyCursor.h"
#include "ui/common/LockWait.h"
#include "ui/common/MessageBoxes.h"

#include <QCloseEvent>

namespace quill {

// Another program may have rewritten the file while the editor was open: its
// frames reordered (the frame number would lead to another frame of the same
// size), or this frame's pixels painted anew (the save would silently put the
// old ones back round the user's strokes). So the save writes only where the
// file, under its lock, still has the frame the editor read, and over pixels
// of another program's only when the user says so.
Result<SeenFrameWrite> EditorWindow::writeFrame(bool overwrite)
{
    if (!waitWhileFileBusy(this, m_pixPath))
        return Error::cancelled();
    const FrameSeen seen{m_frameName.toLatin1(), m_swap.width, m_swap.height, m_seenChecksum};
    Result<SeenFrameWrite> written = SeenFrameWrite::Written;
    {
        const BusyCursor busy;
        written = rewriteSeenFrame(m_pixPath, m_frameNumber, seen, m_swap, overwrite);
    }
    // The frame as this save left it: a later save checks against that.
    if (written && written.value() == SeenFrameWrite::Written)
        m_seenChecksum = pixelChecksum(m_swap.pixels);
    return written;
}

// Writes the picture, asking first when another program changed the frame's pixels.
Status EditorWindow::writeAskingOverChanges()
{
    Result<SeenFrameWrite> written = writeFrame(false);
    if (written && written.value() == SeenFrameWrite::PixelsChanged) {
        if (askYesNo(this, QStringLiteral("Another program has changed the pixels of frame %1 \"%2\" in the PIX file since the "
                                          "editor opened it. Saving puts your picture in their place, and their change is lost."
                                          "\r\rOverwrite the other program's change?")
                               .arg(m_frameNumber).arg(m_frameName)) != Answer::Yes)
            return Error::cancelled(); // the user kept the other program's change: nothing more to say
        written = writeFrame(true);
    }
    if (!written)
        return written.failure();
    if (written.value() != SeenFrameWrite::Written)
        return Error{QStringLiteral("The PIX file was changed by another program since the editor opened it, and "
                                    "frame %1 is no longer \"%2\" (%3 x %4).")
                         .arg(m_frameNumber)
                         .arg(m_frameName)
                         .arg(m_swap.width)
                         .arg(m_swap.height)};
    return {};
}

EditorWindow::SaveOutcome EditorWindow::save()
{
    if (askYesNo(this, QStringLiteral("This will save your image and replace the original (A backup of the original "
                                      "will be made).\r\rAre you sure?")) != Answer::Yes)
        return SaveOutcome::Declined;
    const Status written = writeAskingOverChanges();
    if (!written) {
        if (!written.failure().isCancelled())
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
