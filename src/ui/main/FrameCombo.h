#pragma once

#include <QComboBox>

namespace quill {

// The frame list (Combo1): an editable list that announces a drop-down and
// every key before handling them, so the window can list all frames first.
class FrameCombo : public QComboBox {
    Q_OBJECT
public:
    explicit FrameCombo(QWidget* parent = nullptr);

    void showPopup() override;

signals:
    void aboutToDropDown();
    void keyPressed();
    void nameEntered(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    const QEvent* m_announced = nullptr;
};

} // namespace quill
