#pragma once

#include <QFrame>
#include <QStringList>

namespace quill {

// The main window's status strip (Message): texts are printed line by line
// from the top; clearing erases it and starts again at the top.
class StatusStrip : public QFrame {
    Q_OBJECT
public:
    explicit StatusStrip(QWidget* parent = nullptr);

    void print(const QString& text);
    void clearMessage();
    const QStringList& lines() const { return m_lines; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList m_lines;
};


} // namespace quill
