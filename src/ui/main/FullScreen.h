#pragma once

#include "ui/common/PictureBox.h"

#include <QWidget>

namespace quill {

// The frame at its own size, centred on a black screen. Any key or any mouse
// button closes it.
class FullScreen : public QWidget {
    Q_OBJECT
public:
    explicit FullScreen(const QImage& picture, QWidget* parent = nullptr);

    PictureBox* picture() const { return m_picture; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void centrePicture();

    PictureBox* m_picture;
};

} // namespace quill
