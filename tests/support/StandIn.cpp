// quillmark-standin: the tests' stand-in for the programs Quillmark starts,
// one program that runs on every system the tests run on (a script does not
// start from a Windows program).
//
// As a paint program: quillmark-standin [STEP...] PICTURE
//   The steps come from the arguments before the picture or, when the picture
//   is the only argument (as a program named in a setting is started), from
//   the environment variable QUILLMARK_STANDIN_STEPS, words as a command line
//   splits them. They run in order:
//     log FILE         every later save appends the line "saved" to FILE
//     keep FILE        copies the picture as it was given to FILE
//     wait MS          sleeps MS milliseconds
//     copy FILE        saves FILE's bytes as the picture
//     resave           saves the picture's own bytes again
//     write TEXT       saves TEXT as the picture's bytes
//     row Y INDEX      sets row Y of the (indexed) picture to INDEX
//     shift            moves every palette entry down by one: entry k takes k+1's colour
//     widen N INDEX    adds N columns of INDEX on the right
//     truecolour       turns the picture into 24-bit colour
//     flop             mirrors the picture left to right
//     dot X Y #RRGGBB  paints one pixel
//     save             saves the picture as it now is, as a PNG
//     run PROGRAM ARG... ;   runs PROGRAM and ends with status 9 if it fails
//     exit N           ends at once with status N
//   Every save goes to PICTURE.part first, renamed over the picture, as paint
//   programs save.
//
// As the game: a copy of this program named like a game's program (CARM95.EXE,
//   CARMA.EXE, ...) appends to the file QUILLMARK_STANDIN_RECORD the lines
//   "runner=NAME", "arg=A" for each argument, "pwd=FOLDER" and "end".

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

[[noreturn]] void fail(const QString& why, int status = 2)
{
    std::fprintf(stderr, "quillmark-standin: %s\n", qPrintable(why));
    std::exit(status);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return file.readAll();
}

void append(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size())
        fail(QStringLiteral("cannot append to %1: %2").arg(path, file.errorString()));
}

// The game's stand-in: what it was started with, and where.
int record()
{
    const QString path = qEnvironmentVariable("QUILLMARK_STANDIN_RECORD");
    if (path.isEmpty())
        fail(QStringLiteral("QUILLMARK_STANDIN_RECORD names no file"));
    QByteArray lines = "runner=" + QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n';
    for (const QString& argument : QCoreApplication::arguments().mid(1))
        lines += "arg=" + argument.toUtf8() + '\n';
    lines += "pwd=" + QFileInfo(QDir::currentPath()).canonicalFilePath().toUtf8() + "\nend\n";
    append(path, lines);
    return 0;
}

class PaintSession {
public:
    PaintSession(QStringList steps, QString picture) : m_steps(std::move(steps)), m_picture(std::move(picture)) {}

    int run()
    {
        while (!m_steps.isEmpty())
            step(m_steps.takeFirst());
        return 0;
    }

private:
    QString next(const QString& step)
    {
        if (m_steps.isEmpty())
            fail(QStringLiteral("%1 lacks a word").arg(step));
        return m_steps.takeFirst();
    }
    int number(const QString& step)
    {
        bool ok = false;
        const int value = next(step).toInt(&ok);
        if (!ok)
            fail(QStringLiteral("%1 wants a number").arg(step));
        return value;
    }
    QImage& image()
    {
        if (m_image.isNull() && !m_image.load(m_picture, "PNG"))
            fail(QStringLiteral("%1 is no PNG picture").arg(m_picture));
        return m_image;
    }
    QImage& indexed(const QString& step)
    {
        if (image().format() != QImage::Format_Indexed8)
            fail(QStringLiteral("%1 wants an indexed picture").arg(step));
        return m_image;
    }

    void step(const QString& step);
    void save(const QByteArray& bytes);
    void runProgram();
    void widen(int columns, int index);

    QStringList m_steps;
    QString m_picture;
    QString m_log;
    QImage m_image;
};

void PaintSession::step(const QString& step)
{
    if (step == QLatin1String("log")) {
        m_log = next(step);
    } else if (step == QLatin1String("keep")) {
        const QString to = next(step);
        QFile::remove(to);
        if (!QFile::copy(m_picture, to))
            fail(QStringLiteral("cannot copy the picture to %1").arg(to));
    } else if (step == QLatin1String("wait")) {
        QThread::msleep(static_cast<unsigned long>(number(step)));
    } else if (step == QLatin1String("copy")) {
        save(readAll(next(step)));
    } else if (step == QLatin1String("resave")) {
        save(readAll(m_picture));
    } else if (step == QLatin1String("write")) {
        save(next(step).toUtf8());
    } else if (step == QLatin1String("row")) {
        const int y = number(step);
        const int index = number(step);
        QImage& picture = indexed(step);
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, static_cast<uint>(index));
    } else if (step == QLatin1String("shift")) {
        QList<QRgb> table = indexed(step).colorTable();
        if (!table.isEmpty())
            table.append(table.takeFirst());
        m_image.setColorTable(table);
    } else if (step == QLatin1String("widen")) {
        const int columns = number(step);
        widen(columns, number(step));
    } else if (step == QLatin1String("truecolour")) {
        m_image = image().convertToFormat(QImage::Format_RGB32);
    } else if (step == QLatin1String("flop")) {
        m_image = image().mirrored(true, false);
    } else if (step == QLatin1String("dot")) {
        const int x = number(step);
        const int y = number(step);
        const QColor colour = QColor::fromString(next(step));
        if (!colour.isValid() || image().format() == QImage::Format_Indexed8)
            fail(QStringLiteral("dot wants a colour and a true-colour picture"));
        m_image.setPixel(x, y, colour.rgb());
    } else if (step == QLatin1String("save")) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image().save(&buffer, "PNG"))
            fail(QStringLiteral("cannot encode the picture"));
        save(png);
    } else if (step == QLatin1String("run")) {
        runProgram();
    } else if (step == QLatin1String("exit")) {
        std::exit(number(step));
    } else {
        fail(QStringLiteral("no step %1").arg(step));
    }
}

// By a temporary name renamed over the picture: the picture's name is never
// a half-written file, and it is a new file each time.
void PaintSession::save(const QByteArray& bytes)
{
    const QString part = m_picture + QStringLiteral(".part");
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail(QStringLiteral("cannot write %1: %2").arg(part, file.errorString()));
    file.close();
    // One step that replaces the picture (QFile::rename refuses an existing
    // target, and a remove first would leave a moment with no picture).
#ifdef Q_OS_WIN
    const bool renamed = ::MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(part).utf16()),
                                       reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(m_picture).utf16()),
                                       MOVEFILE_REPLACE_EXISTING) != 0;
#else
    const bool renamed = std::rename(QFile::encodeName(part).constData(), QFile::encodeName(m_picture).constData()) == 0;
#endif
    if (!renamed)
        fail(QStringLiteral("cannot rename %1 over the picture").arg(part));
    if (!m_log.isEmpty())
        append(m_log, "saved\n");
}

void PaintSession::runProgram()
{
    const QString program = next(QStringLiteral("run"));
    QStringList arguments;
    while (!m_steps.isEmpty() && m_steps.first() != QLatin1String(";"))
        arguments << m_steps.takeFirst();
    if (!m_steps.isEmpty())
        m_steps.removeFirst();
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        fail(QStringLiteral("%1 failed").arg(program), 9);
}

void PaintSession::widen(int columns, int index)
{
    const QImage& old = indexed(QStringLiteral("widen"));
    QImage wider(old.width() + columns, old.height(), QImage::Format_Indexed8);
    wider.setColorTable(old.colorTable());
    for (int y = 0; y < old.height(); ++y)
        for (int x = 0; x < wider.width(); ++x)
            wider.setPixel(x, y, x < old.width() ? static_cast<uint>(old.pixelIndex(x, y)) : static_cast<uint>(index));
    m_image = wider;
}

bool standsInForTheGame()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).baseName().startsWith(QLatin1String("carm"), Qt::CaseInsensitive);
}

} // namespace

int main(int argc, char** argv)
{
    // QImage's PNG codec is Qt Gui's own and needs no platform, so no window system is touched.
    QCoreApplication application(argc, argv);
    if (standsInForTheGame())
        return record();
    QStringList words = QCoreApplication::arguments().mid(1);
    if (words.isEmpty())
        fail(QStringLiteral("no picture named"));
    const QString picture = words.takeLast();
    if (words.isEmpty())
        words = QProcess::splitCommand(qEnvironmentVariable("QUILLMARK_STANDIN_STEPS"));
    return PaintSession(words, picture).run();
}
