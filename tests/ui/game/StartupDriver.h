#pragma once

// Answers the start-up's modal windows through their real controls.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace quill::test {

inline const QString kEmptyWindow = QStringLiteral("CarmaPath: ");

enum class Press { Ok, Enter, Cancel, Escape };

using Step = std::function<void(QWidget*)>;

// Answers the modal windows in turn, one step per window, and keeps a
// transcript: "CarmaPath: " + the entry text it came up with, or a message's
// text. A window with no step left is dismissed and noted as unscripted, one
// that a step leaves open is closed after a while, and a start-up that never
// stops asking aborts the test, so a fault cannot hang it.
class ModalDriver {
public:
    explicit ModalDriver(QList<Step> steps) : m_steps(std::move(steps))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(10);
    }

    QStringList transcript;

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || (modal == m_handled.data() && ++m_stuckPolls < 300))
            return;
        if (modal == m_handled.data()) {
            transcript << QStringLiteral("stuck");
            dismiss(modal);
            return;
        }
        m_handled = modal;
        m_stuckPolls = 0;
        transcript << describe(modal);
        if (!m_steps.isEmpty()) {
            m_steps.takeFirst()(modal);
            return;
        }
        transcript << QStringLiteral("unscripted");
        if (transcript.size() > 40)
            qFatal("The start-up keeps opening windows: %s", qPrintable(transcript.join(QLatin1String(" | "))));
        dismiss(modal);
    }

    static void dismiss(QWidget* modal)
    {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    }

    static QString describe(QWidget* modal)
    {
        if (auto* text1 = modal->findChild<QLineEdit*>(QStringLiteral("Text1"));
            text1 && modal->objectName() == QLatin1String("CarmaPath"))
            return kEmptyWindow + text1->text();
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return QStringLiteral("unknown window ") + modal->objectName();
        const bool plain = box->objectName() == QLatin1String("QuillmarkMessage") && box->buttons().size() == 1 &&
                           box->button(QMessageBox::Ok) && box->icon() == QMessageBox::NoIcon;
        return plain ? box->text() : box->text() + QStringLiteral(" [not a plain OK message]");
    }

    QList<Step> m_steps;
    QTimer m_timer;
    QPointer<QWidget> m_handled;
    int m_stuckPolls = 0;
};

// Types into the entry box (over the selected proposal) and answers the window.
inline Step answerWindow(const QString& typed, Press press = Press::Ok)
{
    return [typed, press](QWidget* window) {
        auto* text1 = window->findChild<QLineEdit*>(QStringLiteral("Text1"));
        auto* ok = window->findChild<QPushButton*>(QStringLiteral("Command1"));
        auto* cancel = window->findChild<QPushButton*>(QStringLiteral("Command2"));
        if (!text1 || !ok || !cancel)
            return;
        QTest::keyClicks(text1, typed);
        if (press == Press::Ok || press == Press::Cancel)
            QTest::mouseClick(press == Press::Ok ? ok : cancel, Qt::LeftButton);
        else
            QTest::keyClick(text1, press == Press::Enter ? Qt::Key_Return : Qt::Key_Escape);
    };
}

// Clicks OK on a message box, after `meanwhile` has looked at the world.
inline Step acknowledge(const std::function<void()>& meanwhile = {})
{
    return [meanwhile](QWidget* window) {
        if (meanwhile)
            meanwhile();
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->button(QMessageBox::Ok))
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    };
}

} // namespace quill::test
