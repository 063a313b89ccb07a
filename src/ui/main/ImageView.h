#pragma once

#include "ui/common/PictureBox.h"

#include <QWidget>

namespace quill {

// The main window's zoomable view (ScrollPic): the stretched frame, the two
// panning bars and the corner block between them. The scroll unit is 3 pixels.
class ImageView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kScrollUnit = 3;

    explicit ImageView(QWidget* parent = nullptr);

    StretchImage* stretchImage() const { return m_stretch; }
    RangeScrollBar* verticalBar() const { return m_scroll; }
    RangeScrollBar* horizontalBar() const { return m_hscroll; }
    QWidget* block() const { return m_block; }

    // LayoutView: sizes the view to the picture times the zoom and adds the
    // bars where the view would run past the window's bottom (innerHeight) or
    // under the panel on its right (containerLeft).
    void layoutView(const QImage& picture, int zoom, int innerHeight, int containerLeft);

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    StretchImage* m_stretch;
    RangeScrollBar* m_scroll;
    RangeScrollBar* m_hscroll;
    QWidget* m_block;
};

} // namespace quill
