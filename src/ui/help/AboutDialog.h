#pragma once

#include <QDialog>
#include <QImage>
#include <QStringList>

class QLabel;

namespace quill {

// The About window: title, author, the beta testers, a support line and the
// version. Built anew at every opening, so the credits are filled once each
// time.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

    static QStringList testerNames();
    // 25 x 164 pixels, 8 bits per pixel: GAME OVER! in grey capitals reading
    // upwards on black.
    static QImage gameOverPicture();

private:
    void buildTitle();
    void buildCredits();
    void load();

    QLabel* m_names = nullptr;
    QLabel* m_version = nullptr;
};

} // namespace quill
