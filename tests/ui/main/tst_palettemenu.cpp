#include "MainWindowFixture.h"
#include "ModalDriver.h"

#include "images/ImageConvert.h"
#include "ui/common/FileLists.h"
#include "ui/common/PictureBox.h"
#include "ui/main/PaletteExportAction.h"
#include "ui/main/StatusStrip.h"
#include "core/pix/PaletteFiles.h"
#include "support/Fixtures.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using namespace quill::test;

namespace {

// The colours a written file holds, read back by the readers of its format.
Result<QList<quint32>> readBack(const QByteArray& file, PaletteFormat format)
{
    // Starts as an error, so a format value that matches no case is reported instead of being read
    // as colours.
    Result<PaletteColours> read = Error{QStringLiteral("no reader")};
    switch (format) {
    case PaletteFormat::Gimp:
        read = readGimpPalette(file);
        break;
    case PaletteFormat::Adobe:
        read = readAdobeColourTable(file);
        break;
    case PaletteFormat::Jasc:
        read = readJascPalette(file);
        break;
    case PaletteFormat::SwatchPng: {
        // One pixel per colour, in index order, and the colour table in that order.
        const QImage swatch = QImage::fromData(file, "PNG");
        // Data that does not decode gives a null image, which fails here before any pixel is
        // looked at.
        if (swatch.format() != QImage::Format_Indexed8 || swatch.size() != QSize(16, 16))
            return Error{QStringLiteral("not a 16 x 16 indexed PNG")};
        for (int k = 0; k < 256; ++k) {
            // Colours run row by row: colour 37 belongs at x = 5, y = 2.
            if (swatch.pixelIndex(k % 16, k / 16) != k)
                return Error{QStringLiteral("pixel %1 is not colour %1").arg(k)};
        }
        // Returns directly, as the table is already a colour list; the count check below serves
        // the three palette readers.
        return swatch.colorTable();
    }
    }
    if (!read)
        return Error{read.error()};
    // A short palette is an error of its own, so missing entries cannot pass as colours after the
    // conversion.
    if (read->colours.size() != 256)
        return Error{QStringLiteral("%1 colours").arg(read->colours.size())};
    return toColourList(toPalette(read.value()));
}

// Picks `filter` in the chooser's type list as a person does, by its first
// letter, then types `typed` (nothing keeps the proposed name) and presses
// Ok. `proposed` records the folder and name the chooser proposed.
void answerFileDialog(const QString& filter, const QString& typed, QString* proposed = nullptr)
{
    onNextModal([filter, typed, proposed](QWidget* window) {
        QCOMPARE(window->objectName(), QStringLiteral("PaletteFileChooser"));
        auto* name = window->findChild<QLineEdit*>(QStringLiteral("FileName"));
        auto* folder = window->findChild<DirList*>(QStringLiteral("Dir1"));
        QVERIFY(name && folder);
        if (proposed)
            *proposed = QDir(folder->path()).filePath(name->text());
        auto* types = window->findChild<QComboBox*>(QStringLiteral("FileType"));
        QVERIFY(types);
        types->setFocus();
        if (types->currentText() != filter)
            QTest::keyClick(types, filter.at(0).toLatin1());
        QCOMPARE(types->currentText(), filter);
        if (!typed.isEmpty())
            name->setText(typed);
        clickButton(window, "OkButton");
    });
}

} // namespace

class TestPaletteMenu : public QObject {
    Q_OBJECT

private slots:
    void init();
    void writesThePaletteInUseAtGammaZero_data();
    void writesThePaletteInUseAtGammaZero();
    void theChooserStartsWhereTheLastExportWent();
    void cancelOrFailureWritesNothing_data();
    void cancelOrFailureWritesNothing();

private:
    std::unique_ptr<MainWindowFixture> m_f;
    std::unique_ptr<QTemporaryDir> m_out;
};

// Qt Test calls this before each data row, so rows share neither window nor output folder. The
// file is added before the window opens, and the click puts its frame on show, which the menu
// needs.
void TestPaletteMenu::init()
{
    m_f = std::make_unique<MainWindowFixture>();
    m_out = std::make_unique<QTemporaryDir>();
    m_f->addPix(QStringLiteral("ONE.PIX"), {patternFrame("ONE.PIX", 16, 16)});
    m_f->open();
    m_f->clickFile(QStringLiteral("ONE.PIX"));
}

void TestPaletteMenu::writesThePaletteInUseAtGammaZero_data()
{
    QTest::addColumn<bool>("menuPalette");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("typed"); // in the output folder; empty takes the dialog's proposal
    QTest::addColumn<QString>("written");
    // The format travels as an int and is cast back when the file is read.
    QTest::addColumn<int>("format");
    QTest::newRow("GIMP, the proposed name")
        << false << "GIMP palette (*.gpl)" << "" << "drrender.gpl" << int(PaletteFormat::Gimp);
    // The proposed base name depends on the palette, drrender for the default and draceflc for the
    // menu one; the extension comes from the filter.
    QTest::newRow("JASC, the proposal follows the filter to .pal")
        << true << "JASC palette (*.pal)" << "" << "draceflc.pal" << int(PaletteFormat::Jasc);
    QTest::newRow("Adobe, a bare name gets .act")
        << false << "Adobe colour table (*.act)" << "colours" << "colours.act" << int(PaletteFormat::Adobe);
    QTest::newRow("JASC under a typed .pal name")
        << false << "JASC palette (*.pal)" << "mine.pal" << "mine.pal" << int(PaletteFormat::Jasc);
    // A typed extension is kept as it stands, and the content still follows the filter, so
    // gimp.pal must read back as a GIMP file.
    QTest::newRow("the filter decides, not the name: GIMP under .pal")
        << false << "GIMP palette (*.gpl)" << "gimp.pal" << "gimp.pal" << int(PaletteFormat::Gimp);
    QTest::newRow("swatch picture, menu palette")
        << true << "Swatch picture (*.png)" << "swatch.png" << "swatch.png" << int(PaletteFormat::SwatchPng);
}

// Through the picture's pop-up menu and the real save dialog, with the gamma
// bar well away from 0: the file holds the palette the frame's indices mean.
void TestPaletteMenu::writesThePaletteInUseAtGammaZero()
{
    QFETCH(bool, menuPalette);
    QFETCH(QString, filter);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(int, format);
    if (menuPalette)
        QTest::mouseClick(m_f->child<QRadioButton>("Option2"), Qt::LeftButton);
    m_f->child<QScrollBar>("GammaLevel")->setValue(30);
    const PaletteKind kind = menuPalette ? PaletteKind::Menu : PaletteKind::Default;
    QCOMPARE(m_f->state().paletteIndex, kind);
    const Palette expected = loadGamePalettes(m_f->gameDir())[kind];
    QVERIFY(toColourList(m_f->state().palette()) != toColourList(expected)); // the screen is brightened

    // The dialog proposes its name in the current folder; the output folder
    // stands in for it so nothing is written into the program's folder.
    QDir::setCurrent(m_out->path());
    QTest::mouseClick(m_f->child<StretchImage>("StretchImage"), Qt::RightButton, {}, QPoint(2, 2));
    auto* menu = m_f->child<QMenu>("ImageOps");
    QTRY_VERIFY(menu->isVisible());
    QAction* item = menu->findChild<QAction*>(QStringLiteral("ExportPaletteItem"));
    QVERIFY(item);
    QCOMPARE(item->text(), QStringLiteral("Export Palette..."));
    QVERIFY(item->isEnabled());
    const QList<QAction*> items = menu->actions();
    QCOMPARE(items.indexOf(item), items.indexOf(menu->findChild<QAction*>(QStringLiteral("ExportItem"))) + 1);
    menu->hide();

    answerFileDialog(filter, typed.isEmpty() ? QString() : m_out->filePath(typed));
    item->trigger();
    const QString path = m_out->filePath(written);
    QCOMPARE(QDir(m_out->path()).entryList(QDir::Files), QStringList{written});
    const Result<QList<quint32>> colours = readBack(readFileOrFail(path), PaletteFormat(format));
    QVERIFY2(colours, qPrintable(colours.error()));
    QCOMPARE(colours.value(), toColourList(expected));
    QCOMPARE(m_f->child<StatusStrip>("Message")->lines(), QStringList{QStringLiteral("Palette exported to ") + QDir::toNativeSeparators(path)});
}

// The first proposal is the current folder; the next, wherever the current
// folder is by then, the folder the palette went to.
void TestPaletteMenu::theChooserStartsWhereTheLastExportWent()
{
    QDir::setCurrent(m_out->path());
    auto* item = m_f->child<QMenu>("ImageOps")->findChild<QAction*>(QStringLiteral("ExportPaletteItem"));
    QVERIFY(item);
    QTemporaryDir elsewhere;
    QString first;
    answerFileDialog(QStringLiteral("GIMP palette (*.gpl)"), elsewhere.filePath(QStringLiteral("one.gpl")), &first);
    item->trigger();
    QCOMPARE(first, QDir(m_out->path()).filePath(QStringLiteral("drrender.gpl")));
    QVERIFY(QFileInfo::exists(elsewhere.filePath(QStringLiteral("one.gpl"))));

    QString second;
    answerFileDialog(QStringLiteral("GIMP palette (*.gpl)"), QStringLiteral("two.gpl"), &second);
    item->trigger();
    QCOMPARE(second, QDir(elsewhere.path()).filePath(QStringLiteral("drrender.gpl")));
    QVERIFY(QFileInfo::exists(elsewhere.filePath(QStringLiteral("two.gpl"))));
    QVERIFY(QDir(m_out->path()).isEmpty());
}

void TestPaletteMenu::cancelOrFailureWritesNothing_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("the dialog cancelled") << true;
    QTest::newRow("a folder that is not there") << false;
}

// The chooser answers in place of the dialog: a cancel is silent, a failure
// is a stop box naming the file, and neither claims an export.
void TestPaletteMenu::cancelOrFailureWritesNothing()
{
    QFETCH(bool, cancel);
    // The folder "gone" is never created, so the file cannot be opened for writing.
    const QString missing = m_out->filePath(QStringLiteral("gone/drrender.gpl"));
    PaletteFileChooser choose = [&](QWidget*, const QString&) -> std::optional<PaletteTarget> {
        if (cancel)
            return std::nullopt;
        return PaletteTarget{missing, PaletteFormat::Gimp};
    };
    StatusStrip strip;
    // A line already on the strip makes any change visible: both outcomes must leave it as it was.
    strip.print(QStringLiteral("ONE.PIX Loaded."));
    SeenMessage seen;
    // An answer is prepared only for the failure; a cancel must bring up no box, which seen.shown
    // confirms.
    if (!cancel)
        answerNextMessage(QMessageBox::Ok, &seen);
    exportPaletteFromMenu(&m_f->form(), m_f->state().exportPalette(), PaletteKind::Default, strip, choose);
    QCOMPARE(seen.shown, !cancel);
    if (!cancel) {
        QCOMPARE(seen.icon, QMessageBox::Critical);
        // The box shows the path with the platform's own separators, so the expected path is
        // converted before the search.
        QVERIFY2(seen.text.contains(QDir::toNativeSeparators(missing)), qPrintable(seen.text));
    }
    QCOMPARE(strip.lines(), QStringList{"ONE.PIX Loaded."});
    // Subfolders count as well, so creating the missing folder on the way to a failure would be
    // noticed.
    QVERIFY(QDir(m_out->path()).isEmpty());
}

QTEST_MAIN(TestPaletteMenu)
#include "tst_palettemenu.moc"
