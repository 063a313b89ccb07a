#include "ui/help/ReadmeDialog.h"

#include "ui/common/BusyCursor.h"
#include "ui/common/DialogParts.h"
#include "core/pix/FileIo.h"
#include "core/pix/GamePaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QTextLayout>

#include <algorithm>

namespace quill {

namespace {

constexpr int kWidthTwips = 7590;
constexpr int kHeightTwips = 4950;
// A read-me is a page or two; anything far larger is not one.
constexpr qint64 kMaxReadmeBytes = qint64(1) << 20;

const QString kLineEnd = QStringLiteral("\r\n");

QFont docFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Fixedsys"), QStringLiteral("Terminal"), QStringLiteral("DejaVu Sans Mono"),
                      QStringLiteral("Monospace")});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSize(9);
    return font;
}

// Whether `font`, or a face the system falls back on, has a glyph for `c`:
// glyph 0 is the empty box drawn for a missing one.
bool drawable(const QFont& font, QChar c)
{
    QTextLayout layout(QString(c), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    return !runs.isEmpty() && std::all_of(runs.begin(), runs.end(), [](const QGlyphRun& run) {
        const QList<quint32> glyphs = run.glyphIndexes();
        return !glyphs.isEmpty() && !glyphs.contains(0);
    });
}

// How a lone LF shows inside its line, since the text box would break there:
// the line-feed symbol, or an arrow where no face has it, or at least a space
// rather than an empty box.
QChar lineFeedMark(const QFont& font)
{
    for (const QChar mark : {QChar(0x240A), QChar(0x21B5)}) {
        if (drawable(font, mark))
            return mark;
    }
    return QLatin1Char(' ');
}

// Said in the window itself, which would otherwise open empty.
QString missingText(const QString& why)
{
    return QStringLiteral("The read-me could not be shown.") + kLineEnd + why + kLineEnd;
}

// The program's own folder first, as always. An installed program's folder
// holds programs only (and its AppDir is the per-user one), so its read-me is
// looked for where the install puts it, relative to the program wherever the
// prefix is. When neither is there, the failure names the first place.
QString readmePath(const QString& appDir)
{
    const QString beside = resolveGamePath(appDir, QStringLiteral("README.TXT"));
    if (QFileInfo::exists(beside))
        return beside;
    const QString installed = QDir::cleanPath(QDir(QCoreApplication::applicationDirPath())
                                                  .filePath(QStringLiteral(QUILLMARK_README_FROM_BIN "/README.TXT")));
    return QFileInfo::exists(installed) ? installed : beside;
}

} // namespace

QString readmeText(const QByteArray& bytes)
{
    QByteArray text;
    qsizetype at = 0;
    do {
        qsizetype end = bytes.indexOf('\r', at);
        if (end < 0)
            end = bytes.size();
        text += bytes.mid(at, end - at);
        text += "\r\n";
        at = end;
        if (at < bytes.size()) {
            ++at; // the CR
            if (at < bytes.size() && bytes[at] == '\n')
                ++at;
        }
    } while (at < bytes.size());
    return QString::fromLocal8Bit(text);
}

ReadmeText::ReadmeText(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setFont(docFont());
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, QColor(0, 0, 128));
    colours.setColor(QPalette::Text, QColor(224, 224, 224));
    setPalette(colours);
}

void ReadmeText::setText(const QString& text)
{
    m_text = text;
    QString shown = text;
    shown.replace(kLineEnd, QString(QChar::ParagraphSeparator));
    if (shown.contains(QLatin1Char('\n')))
        shown.replace(QLatin1Char('\n'), lineFeedMark(font()));
    setPlainText(shown);
}

void ReadmeText::keyPressEvent(QKeyEvent* event)
{
    event->accept();
}

void ReadmeText::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
}

void ReadmeText::inputMethodEvent(QInputMethodEvent* event)
{
    event->accept();
}

ReadmeDialog::ReadmeDialog(const QString& appDir, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ReadmeForm"));
    setWindowTitle(QStringLiteral("ReadMe!"));
    setFont(regularFont());
    makeFixedDialog(this, kWidthTwips, kHeightTwips);
    m_doc = named(new ReadmeText(this), "Doc");
    placeTwips(m_doc, 0, 0, 7575, 4335);
    QPushButton* close = dialogButton(this, "Command1", QStringLiteral("&Close"), 6240, 4455);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    load(appDir);
}

void ReadmeDialog::load(const QString& appDir)
{
    const BusyCursor busy;
    centreOnScreen(this);
    const Result<QByteArray> bytes = readWholeFile(readmePath(appDir), kMaxReadmeBytes);
    m_doc->setText(bytes ? readmeText(bytes.value()) : missingText(bytes.error()));
}

} // namespace quill
