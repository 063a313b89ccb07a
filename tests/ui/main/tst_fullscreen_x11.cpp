#include "ui/main/FullScreen.h"

#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

using namespace quill;

namespace {

// One property as xprop prints it for the window: "NAME(TYPE) = value" or,
// for WM_HINTS, its lines; empty when the window does not have it.
QString xprop(WId window, const char* property)
{
    QProcess run;
    run.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QLatin1String(property)});
    if (!run.waitForFinished(10000))
        return {};
    const QString out = QString::fromLocal8Bit(run.readAllStandardOutput()).trimmed();
    return out.contains(QLatin1String("not found")) ? QString() : out;
}

} // namespace

// The full-screen window as the X server and a window manager see it: kept
// out of the task bar, above the other windows, covering the screen, and
// taking the keyboard. Runs under a private X server (xvfb-run) with the xcb
// platform; anywhere else it is skipped.
class TestFullScreenX11 : public QObject {
    Q_OBJECT

private slots:
    void windowManagersKeepItOutOfTheTaskBar();
};

void TestFullScreenX11::windowManagersKeepItOutOfTheTaskBar()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server and the xcb platform (xvfb-run was not found when the build was configured)");
    if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
        QSKIP("xprop is not on the PATH (package x11-utils)");

    QWidget mainWindow;
    mainWindow.resize(400, 300);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    QImage frame(64, 32, QImage::Format_RGB32);
    frame.fill(Qt::red);
    auto* window = new FullScreen(frame, &mainWindow);
    QPointer<FullScreen> guard(window);
    window->showFullScreen();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY(window->isActiveWindow()); // the keyboard focus is there

    const WId id = window->winId();
    // A utility window, transient for the main window: not a task-bar entry.
    QVERIFY2(xprop(id, "_NET_WM_WINDOW_TYPE").contains(QLatin1String("= _NET_WM_WINDOW_TYPE_UTILITY")),
             qPrintable(xprop(id, "_NET_WM_WINDOW_TYPE")));
    QVERIFY2(xprop(id, "WM_TRANSIENT_FOR").contains(QString::number(mainWindow.winId(), 16)), qPrintable(xprop(id, "WM_TRANSIENT_FOR")));
    const QString state = xprop(id, "_NET_WM_STATE");
    QVERIFY2(state.contains(QLatin1String("_NET_WM_STATE_FULLSCREEN")) && state.contains(QLatin1String("_NET_WM_STATE_ABOVE")),
             qPrintable(state));
    QVERIFY2(xprop(id, "WM_HINTS").contains(QLatin1String("accepts input or input focus: True")), qPrintable(xprop(id, "WM_HINTS")));
    // Covering the screen does not wait for a window manager (there is none here).
    QCOMPARE(window->geometry(), window->screen()->geometry());

    QTest::keyClick(window, Qt::Key_Space);
    QTRY_VERIFY(guard.isNull() || !guard->isVisible());
}

QTEST_MAIN(TestFullScreenX11)
#include "tst_fullscreen_x11.moc"
