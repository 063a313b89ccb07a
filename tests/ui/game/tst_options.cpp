/*
 * Drives the Options window the way a user does and checks the settings in three places: the
 * controls, the Settings in memory and the bytes in the configuration file. runOptions() clicks
 * the main window's button and lets queued steps act on the modal windows as they open; the steps
 * fill in local variables that are checked after the call. Ok is expected to update memory and
 * file, Cancel neither. Two tests build an OptionsDialog directly to check its controls and
 * layout. Each data row gets a new main window from init().
 */
#include "MainWindowFixture.h"
#include "ModalScript.h"

#include "core/game/ConfigFile.h"
#include "ui/game/OptionsDialog.h"
#include "ui/common/Twips.h"
#include "support/Fixtures.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using namespace quill::test;

namespace {

// Records 2 to 5 built by hand from the file's layout (small values only).
QByteArray settingsRecords(int svga, int dos, const QByteArray& param, int about)
{
    const auto record = [](QByteArray value) { return value.append(128 - value.size(), '\0'); };
    // An explicit size is needed to keep the zero byte; the value 1 becomes 02 00 01 00. The cast
    // keeps one byte, which is enough for 0 and 1.
    const auto number = [](int value) { return QByteArray("\x02\x00", 2) + char(value) + '\0'; };
    // Starts at record 2, so the offsets in the file are 128 for SVGA, 256 for DOS, 384 for the
    // parameters and 512 for about. The last number is not padded: 3 * 128 + 4 = 388 bytes.
    return record(number(svga)) + record(number(dos)) + record(char(param.size()) + QByteArray(1, '\0') + param) + number(about);
}

// The file may stop after the last value or run on with zero bytes to the
// end of that record.
bool holdsConfig(const QString& path, const QByteArray& expected)
{
    const QByteArray actual = readFileOrFail(path);
    // Empty when the file ends with the last value, which passes as 0 zeros out of 0 bytes. Up to
    // 640 bytes are accepted, so a file with a sixth record does not match.
    const QByteArray tail = actual.mid(expected.size());
    if (actual.startsWith(expected) && actual.size() <= 5 * 128 && tail.count('\0') == tail.size())
        return true;
    qWarning("config is %s\nexpected  %s", actual.toHex(' ').constData(), expected.toHex(' ').constData());
    return false;
}

// Gives a null pointer when the window has no such child of type T. The helpers here use the
// result unchecked, so names must match the dialog's object names exactly.
template <typename T>
T* in(QWidget* window, const char* name)
{
    return window->findChild<T*>(QLatin1String(name));
}

// What the controls show: "svga dos about 'param'".
QString shown(QWidget* window)
{
    // Same order and format as inMemory(), so that a window, the settings and a literal can be
    // compared as strings.
    const auto box = [window](const char* name) { return in<QCheckBox>(window, name)->isChecked() ? 1 : 0; };
    return QStringLiteral("%1 %2 %3 '%4'").arg(box("LaunchSVGA")).arg(box("UseDOSEXE")).arg(box("ShowAbout"))
        .arg(in<QLineEdit>(window, "Param")->text());
}

QString inMemory(const Settings& settings)
{
    return QStringLiteral("%1 %2 %3 '%4'").arg(settings.launchSvga).arg(settings.useDosExe).arg(settings.showAbout).arg(settings.param);
}

void setBox(QWidget* window, const char* name, bool checked)
{
    auto* box = in<QCheckBox>(window, name);
    // A click toggles, so it is sent only when the state differs. It lands 6 pixels from the left
    // edge, where the box itself is drawn: a check box ignores clicks beyond its text, and the
    // middle of a wide one may lie there.
    if (box->isChecked() != checked)
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// Every control changed from what the fixture stores (0, 0, "", 1).
void changeEverything(QWidget* window)
{
    setBox(window, "LaunchSVGA", true);
    setBox(window, "UseDOSEXE", true);
    setBox(window, "ShowAbout", false);
    QTest::keyClicks(in<QLineEdit>(window, "Param"), QStringLiteral("-nosound"));
}

} // namespace

class TestOptions : public QObject {
    Q_OBJECT

private slots:
    void init();
    void okStoresRecordsTwoToFive_data();
    void okStoresRecordsTwoToFive();
    void unconfirmedChangesAreDropped_data();
    void unconfirmedChangesAreDropped();
    void parametersMustFitTheirRecord();
    void unwritableFileIsReported();
    void loadedOnceAndKeepsItsPlace();
    void controls_data();
    void controls();
    void fixedCentredDialog();
    void pictureEditorIsKeptInRecordSix_data();
    void pictureEditorIsKeptInRecordSix();

private:
    QStringList runOptions(QList<Step> steps);
    QString configPath() const { return m_f->state().configPath(); }

    std::unique_ptr<MainWindowFixture> m_f;
};

void TestOptions::init()
{
    m_f = std::make_unique<MainWindowFixture>();
    m_f->open();
}

// Returns once the Options window has closed, with a transcript of the modal windows met on the
// way. The script is created before the click because the windows run inside it; leftover steps
// become an entry too, which makes a comparison fail.
QStringList TestOptions::runOptions(QList<Step> steps)
{
    ModalScript script(std::move(steps));
    QTest::mouseClick(m_f->child<QPushButton>("OptionsButton"), Qt::LeftButton);
    if (!script.allStepsTaken())
        script.transcript << QStringLiteral("steps left over");
    return script.transcript;
}

void TestOptions::okStoresRecordsTwoToFive_data()
{
    QTest::addColumn<bool>("svga");
    QTest::addColumn<bool>("dos");
    QTest::addColumn<bool>("about");
    QTest::addColumn<QString>("param");

    QTest::newRow("everything on, parameters typed") << true << true << true << "-nosound -lores";
    QTest::newRow("everything off, no parameters") << false << false << false << "";
    QTest::newRow("spaces kept as typed") << true << false << false << "  two  spaces ";
    QTest::newRow("accented letters in the local code page") << false << true << true << QString::fromUtf8("-nom \xc3\xa9t\xc3\xa9");
}

void TestOptions::okStoresRecordsTwoToFive()
{
    QFETCH(bool, svga);
    QFETCH(bool, dos);
    QFETCH(bool, about);
    QFETCH(QString, param);
    // Record 1 with bytes after its value that no writer would leave: Ok
    // must not touch a single one of them.
    QByteArray config = readFileOrFail(configPath());
    // 20 bytes kept and 108 filled make 128. The record ends in AA bytes and not in zeros, so a
    // writer that rebuilt it would be noticed.
    const QByteArray record1 = config.left(20) + QByteArray(108, '\xAA');
    config.replace(0, 128, record1);
    writeFileOrFail(configPath(), config);
    bool hiddenAfterOk = false;

    const QStringList transcript = runOptions({[&](QWidget* window) {
        setBox(window, "LaunchSVGA", svga);
        setBox(window, "UseDOSEXE", dos);
        setBox(window, "ShowAbout", about);
        // The Latin-1 and UTF-8 forms agree for ASCII text alone: é is one byte in the first and
        // two in the second, so the accented row goes through insert().
        auto* edit = in<QLineEdit>(window, "Param");
        // The test keyboard types ASCII only; other letters arrive as input does.
        if (param.toLatin1() == param.toUtf8())
            QTest::keyClicks(edit, param);
        else
            edit->insert(param);
        clickButtonIn(window, "OkButton");
        // Read inside the step, right after the click, to show that Ok itself hides the window.
        hiddenAfterOk = !window->isVisible();
    }});

    QCOMPARE(transcript, QStringList{"window: Options"});
    QVERIFY(hiddenAfterOk);
    QCOMPARE(inMemory(m_f->state().settings), QStringLiteral("%1 %2 %3 '%4'").arg(int(svga)).arg(int(dos)).arg(int(about)).arg(param));
    QVERIFY(holdsConfig(configPath(), record1 + settingsRecords(svga, dos, param.toLocal8Bit(), about)));
}

void TestOptions::unconfirmedChangesAreDropped_data()
{
    QTest::addColumn<QString>("opened"); // the button that opens another window, or "" for Cancel
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("closer");

    QTest::newRow("Cancel") << "" << "" << "";
    QTest::newRow("ReadMe! opened and closed") << "Command4" << "ReadmeForm" << "Command1";
    QTest::newRow("About opened and closed") << "Command3" << "AboutForm" << "Command1";
    QTest::newRow("Change Dir, then Cancel") << "Command1" << "CarmaPath" << "Command2";
}

// Opens the window twice: first to change everything and leave without Ok, then to see what it
// shows. Coming back from ReadMe!, About or Change Dir already shows the stored values again, so
// changes are dropped at that point and not just at Cancel.
void TestOptions::unconfirmedChangesAreDropped()
{
    QFETCH(QString, opened);
    QFETCH(QString, window);
    QFETCH(QString, closer);
    const QByteArray before = readFileOrFail(configPath());
    const QString stored = inMemory(m_f->state().settings);
    QString changed;
    QString afterComingBack;
    QString atReopening;

    QList<Step> steps{[&](QWidget* options) {
        changeEverything(options);
        changed = shown(options);
        if (opened.isEmpty()) {
            clickButtonIn(options, "CancelButton");
            return;
        }
        // This click does not return until the other window has been closed by the next step, so
        // the line after it sees the Options window as the user finds it on coming back.
        clickButtonIn(options, opened.toLatin1().constData());
        afterComingBack = shown(options);
        clickButtonIn(options, "CancelButton");
    }};
    // click() gets a bare pointer, so the bytes are kept in a variable that outlives both that
    // statement and the run.
    const QByteArray closerName = closer.toLatin1();
    if (!opened.isEmpty())
        steps.append(click(closerName.constData()));
    QStringList transcript = runOptions(steps);
    transcript += runOptions({[&](QWidget* options) {
        atReopening = shown(options);
        clickButtonIn(options, "CancelButton");
    }});

    QStringList expected{"window: Options"};
    if (!window.isEmpty())
        expected << QStringLiteral("window: ") + window;
    expected << QStringLiteral("window: Options");
    QCOMPARE(transcript, expected);
    // Shows that the controls really had been changed; without it the checks below would pass for
    // a window that ignored the input.
    QCOMPARE(changed, QStringLiteral("1 1 0 '-nosound'"));
    QCOMPARE(stored, QStringLiteral("0 0 1 ''"));
    if (!opened.isEmpty())
        QCOMPARE(afterComingBack, stored);
    QCOMPARE(atReopening, stored);
    QCOMPARE(inMemory(m_f->state().settings), stored);
    QCOMPARE(readFileOrFail(configPath()), before);
}

// A record has 128 bytes and two go to the length, which leaves 126 for the text. Two limits are
// tested: the field's, counted in characters, cuts 130 typed letters to 126; the one at Ok counts
// bytes, and 126 characters of U+20AC take 3 * 126 = 378 bytes in UTF-8.
void TestOptions::parametersMustFitTheirRecord()
{
    const QByteArray before = readFileOrFail(configPath());
    const QString ascii = QString(130, QLatin1Char('p'));
    // 126 characters, but 189 bytes: each takes three in UTF-8.
    const QString wide = QString(126, QChar(0x20AC));
    int maxLength = 0;
    QString kept;
    bool openAfterRefusal = false;

    // A Windows code page gives each of these letters one byte: they fit there.
    const bool wideTooLong = wide.toLocal8Bit().size() > 126;
    QList<Step> steps{[&](QWidget* options) {
        auto* param = in<QLineEdit>(options, "Param");
        maxLength = param->maxLength();
        QTest::keyClicks(param, ascii);
        kept = param->text();
        if (wideTooLong) {
            param->setText(wide);
            clickButtonIn(options, "OkButton");
            openAfterRefusal = options->isVisible();
        }
        clickButtonIn(options, "CancelButton");
    }};
    // The refusal opens a message of its own. Where the text fits there is none, and a step for it
    // would be left over.
    if (wideTooLong)
        steps << press(QMessageBox::Ok);
    QStringList transcript = runOptions(std::move(steps));

    QCOMPARE(maxLength, 126);
    QCOMPARE(kept, ascii.left(126));
    if (wideTooLong) {
        QCOMPARE(transcript.size(), 2);
        QVERIFY2(transcript[1].startsWith(QLatin1String("stop: ")) && transcript[1].contains(QLatin1String("126")),
                 qPrintable(transcript[1]));
        QVERIFY(openAfterRefusal);
    } else {
        QCOMPARE(transcript.size(), 1);
    }
    QCOMPARE(m_f->state().settings.param, QString());
    QCOMPARE(readFileOrFail(configPath()), before);

    // The longest that fits is stored.
    transcript = runOptions({[&](QWidget* options) {
        in<QLineEdit>(options, "Param")->setText(ascii.left(126));
        clickButtonIn(options, "OkButton");
    }});
    QCOMPARE(transcript, QStringList{"window: Options"});
    // Record 4 starts at 3 * 128 = 384. Hex 7e is 126, so length and text fill all 128 bytes and
    // no padding follows.
    QCOMPARE(readFileOrFail(configPath()).mid(384, 128), QByteArray("\x7e\x00", 2) + ascii.left(126).toLatin1());
    if (!wideTooLong)
        QSKIP("This system's 8-bit encoding takes one byte for each letter: no text of 126 letters is too long for the record");
}

void TestOptions::unwritableFileIsReported()
{
    QVERIFY(QFile::remove(configPath()));
    QVERIFY(QDir().mkdir(configPath())); // a folder where the file should be
    bool hidden = false;

    const QStringList transcript = runOptions({
        [&](QWidget* options) {
            changeEverything(options);
            clickButtonIn(options, "OkButton");
            // The message is answered within the click on Ok, so by now the window is expected to
            // be gone in spite of the failed write.
            hidden = !options->isVisible();
        },
        press(QMessageBox::Ok),
    });

    QCOMPARE(transcript.size(), 2);
    QVERIFY2(transcript[1].startsWith(QLatin1String("stop: The options could not be saved:\n")), qPrintable(transcript[1]));
    QVERIFY2(transcript[1].contains(QDir::toNativeSeparators(configPath())), qPrintable(transcript[1]));
    QVERIFY(hidden);
    // The run goes on with what the user confirmed.
    QCOMPARE(inMemory(m_f->state().settings), QStringLiteral("1 1 0 '-nosound'"));
}

// The dialog is hidden and reused, not destroyed: the second opening must give the same object at
// the place it was moved to, and the main window must own a single OptionsDialog.
void TestOptions::loadedOnceAndKeepsItsPlace()
{
    QPoint movedTo;
    QPoint shownAt;
    QWidget* first = nullptr;
    QWidget* second = nullptr;
    runOptions({[&](QWidget* options) {
        first = options;
        options->move(options->pos() + QPoint(-37, 23));
        movedTo = options->pos();
        clickButtonIn(options, "OkButton");
    }});
    runOptions({[&](QWidget* options) {
        second = options;
        shownAt = options->pos();
        clickButtonIn(options, "CancelButton");
    }});
    // Two null pointers would compare equal, so the first is checked on its own.
    QVERIFY(first);
    QCOMPARE(second, first);
    QCOMPARE(shownAt, movedTo);
    QCOMPARE(m_f->form().findChildren<OptionsDialog*>().size(), 1);
}

void TestOptions::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("frame"); // the group holding it; "" for the window itself
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("enabled");

    // Captions are compared letter for letter, with & marking the shortcut key, so a text changed
    // in the dialog has to be changed here too.
    QTest::newRow("ShowAbout") << "ShowAbout" << "Frame3" << "Show About Screen on Exit" << true;
    QTest::newRow("Label5") << "Label5" << "Frame3" << "More general options coming soon!" << true;
    QTest::newRow("Command1") << "Command1" << "Frame2" << "Change &Dir" << true;
    QTest::newRow("Label1") << "Label1" << "Frame2" << "Change Your Carma Path" << true;
    QTest::newRow("Command2") << "Command2" << "Frame2" << "Copy CD" << false;
    QTest::newRow("Label3") << "Label3" << "Frame2" << "Copy groups of PIX files from your CD." << true;
    QTest::newRow("Label6") << "Label6" << "Frame2" << "More Options will be coming soon!" << true;
    QTest::newRow("Command4") << "Command4" << "Frame2" << "ReadMe!" << true;
    QTest::newRow("Label7") << "Label7" << "Frame2" << "Help and information about this program." << true;
    QTest::newRow("Command3") << "Command3" << "Frame2" << "About" << true;
    QTest::newRow("Label4") << "Label4" << "Frame2" << "About Quillmark" << true;
    QTest::newRow("LaunchSVGA") << "LaunchSVGA" << "Frame1" << "Launch Carmageddon in &SVGA" << true;
    QTest::newRow("UseDOSEXE") << "UseDOSEXE" << "Frame1" << "&Use DOS EXE (instead of Carma 95)" << true;
    QTest::newRow("Label2") << "Label2" << "Frame1" << "Additonal Command-Line parameters:" << true;
    QTest::newRow("Param") << "Param" << "Frame1" << "" << true;
    QTest::newRow("Label8") << "Label8" << "Frame3" << "Picture editor (empty: the desktop's own):" << true;
    QTest::newRow("PictureEditor") << "PictureEditor" << "Frame3" << "" << true;
    QTest::newRow("BrowseEditorButton") << "BrowseEditorButton" << "Frame3" << "&Browse..." << true;
    QTest::newRow("OkButton") << "OkButton" << "" << "Ok" << true;
    QTest::newRow("CancelButton") << "CancelButton" << "" << "Cancel" << true;
}

void TestOptions::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, frame);
    QFETCH(QString, caption);
    QFETCH(bool, enabled);
    OptionsDialog window(m_f->state());
    window.show();

    QWidget* control = window.findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->isEnabled(), enabled);
    QWidget* holder = control->parentWidget();
    QCOMPARE(holder == &window ? QString() : holder->objectName(), frame);
    // geometry() is relative to the parent, so the control is checked against its holder; the
    // holder is then mapped into the window for the same check. For a control directly in the
    // window the second check is trivially true.
    QVERIFY(holder->rect().contains(control->geometry()));
    QVERIFY(window.rect().contains(QRect(holder->mapTo(&window, QPoint()), holder->size())));
    // Every caption fits in its place with the font actually found.
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
        QCOMPARE(box->text(), caption);
        QVERIFY2(box->sizeHint().width() <= box->width(), qPrintable(name));
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), caption);
        // The & is not drawn, so it does not count towards the width; 4 pixels are kept free for
        // the button's edges.
        QVERIFY2(QFontMetrics(button->font()).horizontalAdvance(QString(caption).remove(QLatin1Char('&'))) <= button->width() - 4,
                 qPrintable(name));
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->text(), caption);
        // A wrapped label may need more lines than planned, so its height is worked out for its
        // present width; an unwrapped one must fit in both directions.
        const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        QVERIFY2(needed <= label->height(), qPrintable(name));
        QVERIFY2(label->wordWrap() || label->sizeHint().width() <= label->width(), qPrintable(name));
    } else {
        QVERIFY(qobject_cast<QLineEdit*>(control));
    }
}

void TestOptions::fixedCentredDialog()
{
    OptionsDialog window(m_f->state());
    QCOMPARE(window.windowTitle(), QStringLiteral("Options"));
    // One row taller than the old design, for the picture editor's setting.
    QCOMPARE(window.size(), QSize(px(6615), px(4215 + 720)));
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QCOMPARE(window.windowModality(), Qt::ApplicationModal);
    QVERIFY(!(window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)));
    const QRect screen = window.screen()->geometry();
    // Each half is divided separately, so rounding matters: for a screen 1920 wide and a window
    // 441 wide this gives 960 - 220 = 740, whereas (1920 - 441) / 2 would give 739.
    QCOMPARE(window.pos(), QPoint(screen.x() + screen.width() / 2 - window.width() / 2, screen.y() + screen.height() / 2 - window.height() / 2));
    const auto group = [&](const char* name) { return window.findChild<QGroupBox*>(QLatin1String(name)); };
    QCOMPARE(group("Frame3")->title(), QStringLiteral("General Options"));
    QCOMPARE(group("Frame1")->title(), QStringLiteral("Launch Options"));
    QCOMPARE(group("Frame2")->title(), QStringLiteral("Other Options"));
    // Positions are relative to each control's parent, so only controls with the same parent can
    // be compared: the frames with Ok and Cancel, and the buttons with the labels inside Frame2.
    const auto at = [&](const char* name) { return window.findChild<QWidget*>(QLatin1String(name))->geometry(); };
    // General at the top left, launch options under it, the others on the
    // right, Ok and Cancel at the bottom right.
    QVERIFY(at("Frame3").left() < at("Frame2").left() && at("Frame3").top() <= at("Frame2").top());
    QCOMPARE(at("Frame1").left(), at("Frame3").left());
    QVERIFY(at("Frame1").top() > at("Frame3").bottom());
    QVERIFY(at("Frame2").left() > at("Frame1").right());
    for (const char* button : {"OkButton", "CancelButton"}) {
        QVERIFY(at(button).top() > at("Frame2").bottom());
        QVERIFY(at(button).left() > at("Frame1").right());
    }
    QVERIFY(at("OkButton").right() < at("CancelButton").left());
    // Each explanatory label stands to the right of its button.
    for (const auto& [button, label] : {std::pair{"Command1", "Label1"}, std::pair{"Command2", "Label3"},
                                        std::pair{"Command4", "Label7"}, std::pair{"Command3", "Label4"}}) {
        QVERIFY(at(label).left() > at(button).right());
        // The vertical ranges must overlap; equal tops are not required.
        QVERIFY(at(label).top() < at(button).bottom() && at(label).bottom() > at(button).top());
    }
}


void TestOptions::pictureEditorIsKeptInRecordSix_data()
{
    QTest::addColumn<bool>("browse"); // picked in the chooser, else typed
    QTest::addColumn<bool>("confirm");
    QTest::newRow("typed, Ok") << false << true;
    QTest::newRow("picked with Browse, Ok") << true << true;
    QTest::newRow("picked with Browse, Cancel") << true << false;
}

// Records 1 to 5 stay as they were; record 6 holds the path as plain text.
void TestOptions::pictureEditorIsKeptInRecordSix()
{
    QFETCH(bool, browse);
    QFETCH(bool, confirm);
    QTemporaryDir tools;
    const QString program = QDir(tools.path()).filePath(QStringLiteral("paint"));
    writeFileOrFail(program, "#!/bin/sh\n");
    const QByteArray before = readFileOrFail(configPath());
    QString shownAfterBrowse;
    QList<Step> steps{[&](QWidget* options) {
        // With Browse the chooser opens inside the click and is answered by the second step, so
        // the field already holds the picked path on the next line.
        if (browse) {
            clickButtonIn(options, "BrowseEditorButton");
            shownAfterBrowse = in<QLineEdit>(options, "PictureEditor")->text();
        } else {
            QTest::keyClicks(in<QLineEdit>(options, "PictureEditor"), program);
        }
        clickButtonIn(options, confirm ? "OkButton" : "CancelButton");
    }};
    if (browse) {
        steps.append([&](QWidget* chooser) {
            QCOMPARE(chooser->objectName(), QStringLiteral("EditorChooser"));
            in<QLineEdit>(chooser, "FileName")->setText(program);
            clickButtonIn(chooser, "OkButton");
        });
    }
    const QStringList transcript = runOptions(steps);
    QVERIFY2(!transcript.contains(QStringLiteral("steps left over")), qPrintable(transcript.join(QLatin1Char('|'))));
    if (browse)
        QCOMPARE(shownAfterBrowse, QDir::toNativeSeparators(program));
    const QByteArray after = readFileOrFail(configPath());
    // The file may have ended inside record 5 before; storing record 6 at offset 640 fills that
    // gap with zeros, so both sides are padded to 640 bytes before they are compared.
    QCOMPARE(after.left(5 * 128).leftJustified(5 * 128, '\0'), before.left(5 * 128).leftJustified(5 * 128, '\0'));
    if (!confirm) {
        QCOMPARE(after, before);
        QCOMPARE(m_f->state().settings.pictureEditor, QString());
        return;
    }
    // Kept as typed; a program picked in the chooser is kept as the chooser shows it.
    const QString stored = browse ? QDir::toNativeSeparators(program) : program;
    QCOMPARE(m_f->state().settings.pictureEditor, stored);
    const QByteArray text = stored.toLocal8Bit();
    // One length byte, a zero byte and the text, with nothing after them: a path of 20 bytes makes
    // 22. The length has to fit in one byte here.
    QCOMPARE(after.mid(5 * 128), QByteArray(1, char(text.size())) + QByteArray(1, '\0') + text);
    QCOMPARE(readConfig(configPath()).value().pictureEditor, stored);
}

QTEST_MAIN(TestOptions)
#include "tst_options.moc"
