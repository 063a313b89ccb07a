#include "ui/editor/EditorWindow.h"

#include "ui/editor/ImageOps.h"
#include "core/exchange/PixRewrite.h"
#include "ui/common/BusyCursor.h"
#include "ui/common/MessageBoxes.h"

#include <QCloseEvent>

namespace quill {

QList<QRgb> EditorWindow::paletteColours() const
{
    // Read back from the picture, so each entry compares equal with what
    // painting that colour stores.
    QList<QRgb> colours(256, qRgb(0, 0, 0));
    for (int x = 0; x < m_smallPal.width(); ++x)
        for (int y = 0; y < m_smallPal.height(); ++y)
            colours[8 * x + y] = m_smallPal.pixel(x, y);
    return colours;
}

EditorWindow::SaveOutcome EditorWindow::save()
{
    if (askYesNo(this, QStringLiteral("This will save your image and replace the original (A backup of the original "
                                      "will be made).\r\rAre you sure?")) != Answer::Yes)
        return SaveOutcome::Declined;
    Status written;
    {
        const BusyCursor busy;
        // Written into the frame the editor was opened on, found again by its
        // number; a frame of another size is refused and the file kept.
        written = rewriteFramePixels(m_pixPath, m_frameNumber, toPaletteIndices(m_swap, paletteColours()));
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
