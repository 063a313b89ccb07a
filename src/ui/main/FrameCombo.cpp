#include "ui/main/FrameCombo.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace quill {

FrameCombo::FrameCombo(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Keys typed into the text reach the line edit first.
    lineEdit()->installEventFilter(this);
    connect(lineEdit(), &QLineEdit::returnPressed, this, [this] { emit nameEntered(currentText()); });
}

void FrameCombo::showPopup()
{
    emit aboutToDropDown();
    QComboBox::showPopup();
}

bool FrameCombo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
        m_announced = event;
        emit keyPressed();
    }
    return QComboBox::eventFilter(watched, event);
}

void FrameCombo::keyPressEvent(QKeyEvent* event)
{
    // Keys the line edit passes on (arrows, page keys) arrive here as the same
    // event the filter announced already.
    if (event != m_announced)
        emit keyPressed();
    m_announced = nullptr;
    QComboBox::keyPressEvent(event);
}

} // namespace quill
