#pragma once

#include <QImage>
#include <QScrollBar>
#include <QWidget>

#include <optional>

namespace quill {

// Shows a picture at its own size and sizes itself to it (no border, so the
// outer size is the picture's size). Only the exposed part is drawn, so the
// picture can be a view over a large frame's indices (pictureOver).
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr) : QWidget(parent) {}

    const QImage& picture() const { return m_picture; }
    void setPicture(const QImage& picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};

// Shows its picture stretched to its own size by pixel replication, so a
// zoomed frame stays sharp; only the source pixels under the exposed part
// are converted and scaled.
class StretchImage : public QWidget {
    Q_OBJECT
public:
    explicit StretchImage(QWidget* parent = nullptr) : QWidget(parent) {}

    const QImage& picture() const { return m_picture; }
    void setPicture(const QImage& picture);

signals:
    void pressed(Qt::MouseButton button, const QPoint& globalPos);
    // The left button held down and moved the drag distance: a drag begins.
    void dragStarted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QImage m_picture;
    std::optional<QPoint> m_leftPressedAt;
};

// A scroll bar with the old toolkit's range rules: the maximum may lie below
// the minimum, in which case the value falls as the thumb moves down or right.
class RangeScrollBar : public QScrollBar {
    Q_OBJECT
public:
    RangeScrollBar(Qt::Orientation orientation, int minimum, int maximum, QWidget* parent = nullptr);

    int rangeMinimum() const { return m_minimum; }
    int rangeMaximum() const { return m_maximum; }
    void setRangeLimits(int minimum, int maximum);
    int rangeValue() const;
    void setRangeValue(int value);

signals:
    void rangeValueChanged(int value);

private:
    int m_minimum;
    int m_maximum;
};

} // namespace quill
