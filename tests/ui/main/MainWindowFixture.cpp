/*
 * Builds a throwaway game folder and program folder on disk, then drives a real main window over
 * them with mouse clicks. The constructor writes the folders and the configuration before a window
 * exists, and open() creates, loads and shows the window. The click helpers and child() look
 * widgets up in that window, so open() has to come before them, while addPix() works on either
 * side of it.
 */
#include "MainWindowFixture.h"

#include "core/game/ConfigFile.h"
#include "ui/game/GameLocator.h"
#include "core/game/SampleGame.h"
#include "ui/common/FileLists.h"
#include "ui/main/FrameCombo.h"
#include "support/Fixtures.h"

#include <QAbstractItemView>
#include <QDir>
#include <QTest>

namespace quill::test {

MainWindowFixture::MainWindowFixture()
{
    const QString game = gameDir();
    QDir(game).mkpath(QStringLiteral("data/reg/palettes"));
    QDir(game).mkpath(QStringLiteral("data/pixelmap"));
    writeFileOrFail(game + QStringLiteral("CARMA.EXE"), "placeholder");
    writeFileOrFail(game + QStringLiteral("data/reg/palettes/drrender.pal"), samplePaletteFile(false));
    writeFileOrFail(game + QStringLiteral("data/reg/palettes/draceflc.pal"), samplePaletteFile(true));
    const Status written = writeConfigDefaults(appDir() + QStringLiteral("QUILLMRK.CFG"), game);
    if (!written)
        qWarning("%s", qPrintable(written.error()));
}

QString MainWindowFixture::gameDir() const
{
    return m_game.path() + QLatin1Char('/');
}

QString MainWindowFixture::pixelmap() const
{
    return gameDir() + QStringLiteral("data/pixelmap/");
}

void MainWindowFixture::addPix(const QString& name, const QList<PixFrame>& frames)
{
    writeFileOrFail(pixelmap() + name, encodePix(frames));
    // Before open() there is no list yet; after it, the refresh makes a file added late available
    // to clickFile().
    if (m_form)
        child<FileList>("File")->refresh();
}

QByteArray MainWindowFixture::tmpBmp()
{
    m_form->waitForRendering();
    return readFileOrFail(appDir() + QStringLiteral("tmp.bmp"));
}

MainWindow& MainWindowFixture::open(const QString& commandLine)
{
    m_form = std::make_unique<MainWindow>(m_state);
    const StartupOutcome outcome = m_form->load(m_program.path(), commandLine);
    if (outcome != StartupOutcome::Located)
        qWarning("start-up did not find the game");
    m_form->resize(1000, 700);
    m_form->show();
    return *m_form;
}

void MainWindowFixture::clickFile(const QString& name)
{
    auto* list = child<FileList>("File");
    const QList<QListWidgetItem*> items = list->findItems(name, Qt::MatchExactly);
    // A failed check returns from this helper alone, and the calling test runs on.
    QVERIFY2(!items.isEmpty(), qPrintable(name));
    // The click lands at a viewport position, so a row scrolled out of sight would be missed.
    list->scrollToItem(items.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
}

void MainWindowFixture::chooseEntry(int k)
{
    auto* combo = child<FrameCombo>("Combo1");
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    // The rows' places are asked for once the popup is up, and the wait below keeps the next click
    // from meeting an open popup.
    QTRY_VERIFY(view->isVisible());
    const QModelIndex index = view->model()->index(k, 0);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    QTRY_VERIFY(!view->isVisible());
}

} // namespace quill::test
