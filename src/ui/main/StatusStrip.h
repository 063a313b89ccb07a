#pragma once

#include <QFrame>
#include <QStringList>

class QFontMetrics;

namespace quill {

// A line of the strip as it fits `width`: whole when it fits; otherwise the
// longest path in it gives up its middle, keeping where it starts and the
// file's name; failing that the line stops after its last whole word that
// fits, with an ellipsis. Never cut inside a word without a mark.
QString fitToWidth(const QString& text, const QFontMetrics& metrics, int width);

// The main window's status strip (Message): texts are printed line by line
// from the top; clearing erases it and starts again at the top. A line too
// long for the strip is shortened as fitToWidth says; the tooltip holds
// every line in full.
class StatusStrip : public QFrame {
    Q_OBJECT
public:
    explicit StatusStrip(QWidget* parent = nullptr);

    void print(const QString& text);
    void clearMessage();
    const QStringList& lines() const { return m_lines; }
    // Line k as the strip shows it.
    QString shownLine(int k) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textArea() const;

    QStringList m_lines;
};

} // namespace quill
