#pragma once

#include "core/pix/Palette.h"
#include "core/pix/PixDocument.h"

#include <QDialog>
#include <QList>

#include <optional>

class QLabel;
class QScrollBar;

namespace quill {

class StretchImage;

// "Frame Preview": a sheet of 64 x 64 thumbnails with captions, six to a
// row. Clicking one closes the window and chooses that frame. The window is
// kept between openings, and so is its sheet while the file is unchanged.
class Preview : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSlots = 196;
    static constexpr int kSheetWidth = 435;

    // The sheet renders through `tmpBmpPath`, as the main window does.
    explicit Preview(QString tmpBmpPath, QWidget* parent = nullptr);

    // The file to show, in `colours`; the sheet is built again when its path
    // or identity differs from the sheet's. The document is let go once the
    // sheet is built.
    void setSource(PixDocumentPtr document, Palette colours);
    // The frame whose thumbnail was clicked last since the sheet was built.
    std::optional<int> choice() const { return m_choice; }

    // Where thumbnail n (1 for the first frame) lies on the sheet.
    static QPoint thumbnailPosition(int n);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void buildSheet(const PixDocument& document);
    void clearSheet();
    void placeThumbnail(int n, const QImage& picture, const QByteArray& name);

    QString m_tmpBmpPath;
    Palette m_colours;
    PixDocumentPtr m_source;
    QString m_builtPath;
    FileIdentity m_builtIdentity;
    int m_shown = 0; // thumbnails on the sheet
    std::optional<int> m_choice;

    QLabel* m_curFile = nullptr;
    QWidget* m_scroller = nullptr;
    QScrollBar* m_vscroll = nullptr;
    QLabel* m_frameCount = nullptr;
    QList<StretchImage*> m_stretched;
    QList<QLabel*> m_captions;
};

} // namespace quill
