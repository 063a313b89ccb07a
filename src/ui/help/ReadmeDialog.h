#pragma once

#include <QByteArray>
#include <QDialog>
#include <QPlainTextEdit>
#include <QString>

namespace quill {

// README.TXT as the read-me window holds it: every line followed by CR LF.
// A line ends at CR or at CR LF; a lone LF belongs to its line. The first
// line counts even when the file is empty.
QString readmeText(const QByteArray& bytes);

// The read-me window's text box: read-only, and every key is discarded, so
// the keyboard neither changes the text nor moves in it; the scroll bar and
// the mouse work.
class ReadmeText : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ReadmeText(QWidget* parent = nullptr);

    // The text exactly as held, CR LF line ends included.
    const QString& text() const { return m_text; }
    void setText(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    QString m_text;
};

// "ReadMe!": shows README.TXT from the program's own directory, read afresh
// at every opening (the window is built anew each time).
class ReadmeDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReadmeDialog(const QString& appDir, QWidget* parent = nullptr);

    const ReadmeText* doc() const { return m_doc; }

private:
    void load(const QString& appDir);

    ReadmeText* m_doc = nullptr;
};

} // namespace quill
