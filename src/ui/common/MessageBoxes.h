#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace quill {

// Every message box of the program is built here: the title "Quillmark",
// plain messages with OK and no icon, refusals with the stop icon, questions
// with Yes/No (or Yes/No/Cancel) and the question icon. Lines joined with a
// carriage return in the program's texts are shown as line breaks.
enum class Answer { Yes, No, Cancel };

inline constexpr const char* kMessageTitle = "Quillmark";

void showMessage(QWidget* parent, const QString& text);
void showStop(QWidget* parent, const QString& text);
// A plain message that also lets the user give up: OK and Cancel, no icon.
// True for OK; false for Cancel or a closed box.
[[nodiscard]] bool showMessageOrCancel(QWidget* parent, const QString& text);
Answer askYesNo(QWidget* parent, const QString& text);
Answer askYesNoCancel(QWidget* parent, const QString& text);

// The text as shown: carriage returns become line breaks.
QString displayText(const QString& text);

} // namespace quill
