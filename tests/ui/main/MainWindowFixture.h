#pragma once

#include "ui/common/AppState.h"
#include "ui/main/MainWindow.h"
#include "core/pix/PixWriter.h"

#include <QTemporaryDir>

#include <memory>

namespace quill::test {

// A game folder with palettes and PIX files, a program folder whose
// configuration names it, and a main window loaded over both.
class MainWindowFixture {
public:
    MainWindowFixture();

    QString gameDir() const;
    QString pixelmap() const;
    QString appDir() const { return m_program.path() + QLatin1Char('/'); }
    void addPix(const QString& name, const QList<PixFrame>& frames);
    // tmp.bmp once the window has finished writing it.
    QByteArray tmpBmp();

    // Builds and loads the window; the command line as the program got it.
    MainWindow& open(const QString& commandLine = {});
    MainWindow& form() { return *m_form; }
    AppState& state() { return m_state; }

    // The real widgets' way of picking a file and a frame.
    void clickFile(const QString& name);
    void chooseEntry(int k);

    template <typename T>
    T* child(const char* name) const
    {
        return m_form->findChild<T*>(QLatin1String(name));
    }

private:
    QTemporaryDir m_game;
    QTemporaryDir m_program;
    AppState m_state;
    std::unique_ptr<MainWindow> m_form;
};

} // namespace quill::test
