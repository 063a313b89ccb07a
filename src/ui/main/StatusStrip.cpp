#include "ui/main/StatusStrip.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>

namespace quill {

namespace {

QString ellipsisFor(const QFontMetrics& metrics)
{
    return metrics.inFontUcs4(0x2026) ? QString(QChar(0x2026)) : QStringLiteral("...");
}

// The line up to its last whole word that fits, and the mark.
QString lastWholeWords(const QString& text, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString ellipsis = ellipsisFor(metrics);
    QString kept;
    for (const QString& word : text.split(QLatin1Char(' '))) {
        const QString longer = kept.isEmpty() ? word : kept + QLatin1Char(' ') + word;
        if (metrics.horizontalAdvance(longer + ellipsis) > width)
            break;
        kept = longer;
    }
    if (kept.trimmed().isEmpty()) // a first word wider than the strip
        return metrics.elidedText(text, Qt::ElideRight, width);
    return kept + ellipsis;
}

struct Span {
    qsizetype start = 0;
    qsizetype length = 0;
};

// The longest path in the text. One starts with a separator (or a drive
// letter) at the start of a word and runs to its last separator before ": "
// or the end of the text, then to the end of that word, so folder names
// with spaces stay in it and the reason after a colon does not.
Span longestPath(const QString& text)
{
    static const QRegularExpression pathStart(QStringLiteral(R"((?<![^\s("'])(?:[A-Za-z]:)?[/\\])"));
    Span longest;
    for (QRegularExpressionMatchIterator it = pathStart.globalMatch(text); it.hasNext();) {
        const qsizetype start = it.next().capturedStart();
        qsizetype stop = text.indexOf(QLatin1String(": "), start);
        if (stop < 0)
            stop = text.size();
        qsizetype end = std::max(text.lastIndexOf(QLatin1Char('/'), stop - 1), text.lastIndexOf(QLatin1Char('\\'), stop - 1));
        while (end < stop && !text.at(end).isSpace())
            ++end;
        if (end - start > longest.length)
            longest = {start, end - start};
    }
    return longest;
}

// `part` shortened in its middle until before + part + after fits; empty
// when even a stub of it leaves the rest too wide.
QString shortenedMiddle(const QString& before, const QString& part, const QString& after, const QFontMetrics& metrics, int width)
{
    // Kerning across the joins can add a pixel or two; narrow until it fits.
    for (int room = width - metrics.horizontalAdvance(before + after); room > 3 * metrics.averageCharWidth(); room -= 2) {
        const QString line = before + metrics.elidedText(part, Qt::ElideMiddle, room) + after;
        if (metrics.horizontalAdvance(line) <= width)
            return line;
    }
    return {};
}

// The path's folders give up their middle, the file's name and what follows
// kept whole; where even that is too wide, the folders give way to the mark
// and the line stops after a whole word.
QString withShortPath(const QString& text, const QFontMetrics& metrics, int width)
{
    const Span path = longestPath(text);
    if (path.length == 0)
        return {};
    const QString before = text.left(path.start);
    const QString whole = text.mid(path.start, path.length);
    const qsizetype cut = std::max(whole.lastIndexOf(QLatin1Char('/')), whole.lastIndexOf(QLatin1Char('\\')));
    const QString rest = whole.mid(cut) + text.mid(path.start + path.length); // from the last separator on
    if (const QString line = shortenedMiddle(before, whole.left(cut), rest, metrics, width); !line.isEmpty())
        return line;
    return lastWholeWords(before + ellipsisFor(metrics) + rest, metrics, width);
}

} // namespace

QString fitToWidth(const QString& text, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString shortPath = withShortPath(text, metrics, width);
    return shortPath.isEmpty() ? lastWholeWords(text, metrics, width) : shortPath;
}

StatusStrip::StatusStrip(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
}

void StatusStrip::print(const QString& text)
{
    m_lines.append(text);
    setToolTip(m_lines.join(QLatin1Char('\n')));
    update();
}

void StatusStrip::clearMessage()
{
    m_lines.clear();
    setToolTip({});
    update();
}

QString StatusStrip::shownLine(int k) const
{
    return fitToWidth(m_lines.value(k), fontMetrics(), textArea().width());
}

QRect StatusStrip::textArea() const
{
    return contentsRect().adjusted(2, 0, -2, 0);
}

void StatusStrip::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect area = textArea();
    const int lineHeight = fontMetrics().height();
    int top = area.top();
    for (int k = 0; k < m_lines.size(); ++k) {
        painter.drawText(QRect(area.left(), top, area.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, shownLine(k));
        top += lineHeight;
    }
}

} // namespace quill
