#pragma once

#include "core/pix/Palette.h"
#include "core/pix/PixDocument.h"
#include "ui/exchange/FolderChooser.h"

#include <QDialog>

namespace quill {

// "Export Frame Set": writes every frame of an open PIX file, as it was read,
// into the chosen folder, in the colours of `colours`.
class ExportSetDialog : public QDialog {
    Q_OBJECT
public:
    ExportSetDialog(PixDocumentPtr document, Palette colours, QWidget* parent = nullptr);

private:
    void exportFrames();

    PixDocumentPtr m_document;
    Palette m_colours;
    FolderPickerParts m_parts;
};

} // namespace quill
