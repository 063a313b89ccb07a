/*
 * Shows the program's message boxes and reports the user's choice. Each box function picks an icon
 * and buttons and goes through run(), which blocks until the box closes; the ask functions then
 * turn the button into an Answer.
 */
#include "ui/common/MessageBoxes.h"

#include <QApplication>

namespace quill {

namespace {

QMessageBox::StandardButton run(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, QString::fromLatin1(kMessageTitle), displayText(text), buttons, parent);
    box.setObjectName(QStringLiteral("QuillmarkMessage"));
    // Pushed on top of any busy cursor, so the user gets a normal pointer in the box; the restore
    // after exec() uncovers the earlier cursor again.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
    QApplication::restoreOverrideCursor();
    return answer;
}

Answer toAnswer(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    // Whatever is neither Yes nor No counts as Cancel.
    default:
        return Answer::Cancel;
    }
}

} // namespace

QString displayText(const QString& text)
{
    QString shown = text;
    // Pairs go first: replacing single returns first would turn "\r\n" into two line breaks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

void showMessage(QWidget* parent, const QString& text)
{
    run(parent, QMessageBox::NoIcon, text, QMessageBox::Ok);
}

void showStop(QWidget* parent, const QString& text)
{
    run(parent, QMessageBox::Critical, text, QMessageBox::Ok);
}

bool showMessageOrCancel(QWidget* parent, const QString& text)
{
    return run(parent, QMessageBox::NoIcon, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

Answer askYesNo(QWidget* parent, const QString& text)
{
    return toAnswer(run(parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No));
}

Answer askYesNoCancel(QWidget* parent, const QString& text)
{
    return toAnswer(run(parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel));
}

} // namespace quill
