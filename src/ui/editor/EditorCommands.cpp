#include "ui/editor/EditorWindow.h"

#include "core/exchange/NearestEntry.h"
#include "ui/editor/ImageOps.h"
#include "ui/common/BusyCursor.h"
#include "ui/common/MessageBoxes.h"

namespace quill {

void EditorWindow::undo()
{
    // Before the first stroke there is no snapshot, and the picture stays.
    if (!m_hasSnapshot)
        return;
    m_swap = m_undo;
    redrawCanvas();
}

void EditorWindow::invertColours()
{
    {
        const BusyCursor busy;
        // Matched at once, not at the save, so the screen shows what a save writes.
        quill::invertColours(m_swap, m_palette);
        redrawCanvas();
    }
    m_imageChanged = true;
}

void EditorWindow::clearImage()
{
    m_swap.pixels.fill(static_cast<char>(m_rightIndex));
    redrawCanvas();
    m_imageChanged = true;
}

void EditorWindow::restoreToOriginal()
{
    if (askYesNo(this, QStringLiteral("This will Undo all of your changes and restore the image to its original "
                                      "state.\r\rAre you sure?")) != Answer::Yes)
        return;
    m_swap = m_original;
    redrawCanvas();
    m_imageChanged = true;
}

void EditorWindow::flipRotate()
{
    if (m_swap.width != m_swap.height)
        showMessage(this, QStringLiteral("Image's Width & Height do not match!  This image cannot be rotated!\r"
                                         "However, it can be flipped.  But this option is currently not available!"));
    else
        showMessage(this, QStringLiteral("This option is currently not available."));
}

} // namespace quill
