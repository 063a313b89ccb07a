#pragma once

#include <QFrame>
#include <QImage>
#include <QPointF>
#include <QWidget>

class QScrollBar;

namespace quill {

// A picture box with the old toolkit's sunken two-pixel border. Children go
// on inner(), which covers the inside and clips them at the border.
class BorderedBox : public QFrame {
    Q_OBJECT
public:
    static constexpr int kBorder = 2;

    explicit BorderedBox(QWidget* parent = nullptr);
    QWidget* inner() const { return m_inner; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_inner;
};

// The canvas's viewport. The mouse wheel over it or over the canvas moves
// whichever scroll bar is enabled; with both disabled the canvas stays put.
class Viewport : public BorderedBox {
    Q_OBJECT
public:
    explicit Viewport(QWidget* parent = nullptr);
    void setScrollBars(QScrollBar* horizontal, QScrollBar* vertical);
    // Wheel events reach the viewport from `child` even when Qt does not
    // pass them on (events sent by the program itself are not).
    void takeWheelFrom(QWidget* child) { child->installEventFilter(this); }

protected:
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool scroll(const QWheelEvent& event);

    QScrollBar* m_horizontal = nullptr;
    QScrollBar* m_vertical = nullptr;
};

// Mouse buttons as the editor counts them: 1 left, 2 right, 4 middle, summed.
int buttonCode(Qt::MouseButtons buttons);

// The zoomed picture the user draws on. Reports every press, move (with or
// without a button held) and release in its own pixels.
class Canvas : public QWidget {
    Q_OBJECT
public:
    explicit Canvas(QWidget* parent = nullptr);

    const QImage& picture() const { return m_picture; }
    QImage& picture() { return m_picture; }
    // Shows the picture at its own size.
    void setPicture(QImage picture);

signals:
    void mouseDown(int button, QPointF position);
    void mouseMove(int buttons, QPointF position);
    void mouseUp(int button, QPointF position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage m_picture;
};

// The dotted frame of the selection tool; the mouse passes through it.
class Selector : public QWidget {
    Q_OBJECT
public:
    explicit Selector(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A drawing colour's swatch: a bordered box filled with the colour.
class Swatch : public QFrame {
    Q_OBJECT
public:
    explicit Swatch(QWidget* parent = nullptr);
    QRgb colour() const { return m_colour; }
    void setColour(QRgb colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    // A click on a swatch picks nothing: it does not reach the strip below.
    void mousePressEvent(QMouseEvent* event) override;

private:
    QRgb m_colour = qRgb(0, 0, 0);
};

// The palette strip: its picture at the top-left of the inside; presses are
// reported in inside pixels with the button that caused them.
class PaletteStrip : public QFrame {
    Q_OBJECT
public:
    explicit PaletteStrip(QWidget* parent = nullptr);
    const QImage& picture() const { return m_picture; }
    void setPicture(const QImage& picture);
    QPoint insideOrigin() const { return contentsRect().topLeft(); }

signals:
    void mouseDown(int button, QPoint position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage m_picture;
};

// A tool bar button: a borderless box showing its picture; a left click on it
// (press and release inside) is a click.
class ToolButton : public QWidget {
    Q_OBJECT
public:
    explicit ToolButton(QWidget* parent = nullptr);
    const QImage& picture() const { return m_picture; }
    void setPicture(const QImage& picture);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage m_picture;
    bool m_down = false;
};

} // namespace quill
