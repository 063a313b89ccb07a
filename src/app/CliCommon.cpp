/*
 * Gives the commands their shared output, colour lookup, frame lookup and picture input. Results
 * go to the console's output stream and failures to its error stream; the methods that report a
 * failure also return the exit status, so a command can end with their result. The game folder for
 * colours is the one on the command line, or else the one read from the configuration file. Frame
 * lookup also accepts the spelling that escapedName produces.
 */
#include "app/CliCommon.h"

#include "app/Cli.h"
#include "app/CliStreams.h"
#include "core/game/ConfigFile.h"
#include "core/game/GameDir.h"
#include "core/pix/FileIo.h"
#include "core/pix/GamePaths.h"
#include "core/pix/PixEdit.h"
#include "core/pix/SystemFiles.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>

#include <cerrno>

namespace quill {

void Console::print(QByteArrayView text) const
{
    // An empty view may have no data at all, which fwrite must not be given.
    if (!text.isEmpty())
        std::fwrite(text.data(), 1, size_t(text.size()), m_out);
}

void Console::note(QByteArrayView text) const
{
    if (!m_quiet)
        print(text);
}

QByteArray oneLine(const QString& text)
{
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line.trimmed().toLocal8Bit();
}

int Console::fail(const QString& message) const
{
    // A message "a\nb" comes out as "a b"; usage() below prints its message unchanged and adds a
    // second line.
    std::fprintf(m_err, "quillmark-cli: %s\n", oneLine(message).constData());
    return kExitFailure;
}

int Console::usage(const QString& message, const QString& command) const
{
    const QByteArray help = command.isEmpty() ? QByteArray("quillmark-cli --help") : "quillmark-cli " + command.toLocal8Bit() + " --help";
    std::fprintf(m_err, "quillmark-cli: %s\nTry '%s'.\n", message.toLocal8Bit().constData(), help.constData());
    return kExitUsage;
}

int Console::printFile(QByteArrayView bytes, const QString& what) const
{
    // Cleared first, since a short write need not set errno and an older value would then be
    // reported; EIO stands in when it is still 0.
    errno = 0;
    const bool written = bytes.isEmpty() || std::fwrite(bytes.data(), 1, size_t(bytes.size()), m_out) == size_t(bytes.size());
    // fwrite may only have filled the buffer, so a full disk or closed pipe can first show at the
    // flush.
    if (!written || std::fflush(m_out) != 0) {
        const int error = errno != 0 ? errno : EIO;
        return fail(QStringLiteral("Cannot write the %1 to standard output: %2").arg(what, systemErrorText(error)));
    }
    return kExitOk;
}

QString configPath()
{
    return appDirFor(QCoreApplication::applicationDirPath()) + QString::fromLatin1(kConfigFileName);
}

QString storedGameDir()
{
    constexpr qint64 kRecordsUsed = 5;
    // Only the start of the file is read, so carmaDir has to lie within the first five records.
    const Result<QByteArray> bytes = readFileStart(configPath(), kRecordsUsed * kConfigRecordSize);
    if (!bytes)
        return {};
    const QString dir = parseConfig(bytes.value()).carmaDir;
    return dir.isEmpty() ? QString() : withTrailingSeparator(dir);
}

QByteArray colourTableFor(const Invocation& call)
{
    const QString game = call.gameDir.isEmpty() ? storedGameDir() : call.gameDir;
    return loadGamePalette(game, call.paletteKind()).withGamma(call.gamma).colourTable();
}

Result<int> findFrame(const FrameIndex& index, const QString& wanted)
{
    // With 3 frames "#0" to "#2" are valid. A word starting with # is never tried as a name: "#3"
    // and "#x" both fail here.
    if (wanted.startsWith(QLatin1Char('#'))) {
        bool isNumber = false;
        const int number = wanted.mid(1).toInt(&isNumber);
        if (isNumber && number >= 0 && number < index.frames.size())
            return number;
        return Error{QStringLiteral("no frame numbered %1 (the file has %2)").arg(wanted.mid(1)).arg(index.frames.size())};
    }
    // Each pass covers the whole index before a looser one starts, so with frames a.pix and A.PIX
    // the word A.PIX gives frame 1, not 0. Within a pass the lowest number wins among duplicates.
    const QByteArray name = wanted.toLatin1();
    for (int k = 0; k < index.frames.size(); ++k) {
        if (index.frames[k].name == name)
            return k;
    }
    // A name with a TAB, say, is typed as list shows it.
    const QByteArray shown = wanted.toUtf8();
    for (int k = 0; k < index.frames.size(); ++k) {
        if (escapedName(index.frames[k].name) == shown)
            return k;
    }
    // The game reads names as DOS names: bricks.pix is BRICKS.PIX. A name
    // spelt exactly as the file holds it still wins, so that each frame of
    // an older file whose names differ only in case can be reached by name.
    for (int k = 0; k < index.frames.size(); ++k) {
        if (sameFrameName(index.frames[k].name, name) || sameFrameName(escapedName(index.frames[k].name), shown))
            return k;
    }
    if (!index.ok())
        return Error{QStringLiteral("no frame named %1 before the file's damage: %2").arg(wanted, index.error)};
    return Error{QStringLiteral("no frame named %1").arg(wanted)};
}

QByteArray escapedName(QByteArrayView name)
{
    static const char kHex[] = "0123456789abcdef";
    QByteArray shown;
    shown.reserve(name.size());
    for (const char c : name) {
        // Where char is signed, a byte such as 0xe9 would be negative and index outside kHex;
        // unsigned, it gives "\xe9".
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\')
            shown += "\\\\";
        else if (c == '\t')
            shown += "\\t";
        else if (c == '\n')
            shown += "\\n";
        else if (byte >= 0x20 && byte < 0x7f)
            shown += c;
        else
            shown += QByteArray("\\x") + kHex[byte >> 4] + kHex[byte & 0xf];
    }
    return shown;
}

Result<QByteArray> readPictureArgument(const QString& path)
{
    if (path != QLatin1String("-"))
        return readWholeFile(path);
    // One byte over the limit is asked for, so that input of exactly the limit can be told from
    // input that is too long.
    Result<QByteArray> bytes = readStandardInput(kMaxWholeFileBytes + 1);
    if (bytes && bytes->size() > kMaxWholeFileBytes)
        return Error{QStringLiteral("Standard input holds more than a picture may (%1 bytes)").arg(kMaxWholeFileBytes)};
    return bytes;
}

QString pictureName(const QString& path)
{
    return path == QLatin1String("-") ? QStringLiteral("standard input") : path;
}

} // namespace quill
