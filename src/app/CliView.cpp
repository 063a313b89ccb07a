#include "app/CliView.h"

#include "core/pix/PixDocument.h"

#include "app/Cli.h"
#include "app/CliCodecs.h"
#include "app/CliImport.h"
#include "core/pix/FileIo.h"
#include "core/pix/PaletteFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quill {

namespace {

QByteArray textListing(const FrameIndex& index)
{
    QByteArray text;
    for (int k = 0; k < index.frames.size(); ++k) {
        const FrameLocation& frame = index.frames[k];
        text += QByteArray::number(k) + '\t' + escapedName(frame.name) + '\t' + QByteArray::number(frame.rowLength) + 'x' +
                QByteArray::number(frame.height) + '\n';
    }
    return text;
}

// A name is bytes in no stated encoding; each byte becomes the character of
// that number (Latin-1), so every name is a JSON string and reads back whole.
QByteArray jsonListing(const FrameIndex& index)
{
    QJsonArray frames;
    for (int k = 0; k < index.frames.size(); ++k) {
        const FrameLocation& frame = index.frames[k];
        frames.append(QJsonObject{{QStringLiteral("index"), k},
                                  {QStringLiteral("name"), QString::fromLatin1(frame.name)},
                                  {QStringLiteral("width"), frame.rowLength},
                                  {QStringLiteral("height"), frame.height},
                                  {QStringLiteral("offset"), frame.offset}});
    }
    return QJsonDocument(frames).toJson(QJsonDocument::Indented);
}

QString paletteName(PaletteKind kind)
{
    return kind == PaletteKind::Menu ? QStringLiteral("Carmageddon menu") : QStringLiteral("Carmageddon");
}

Result<QByteArray> encodeSwatch(const Palette& palette)
{
    return withCodecs(QStringLiteral("write PNG pictures"), [&](const PictureCodecs& codecs) { return codecs.encodeSwatchPng(palette); });
}

// The text formats are the core's own; the swatch PNG takes the codecs.
Result<QByteArray> encodePaletteFile(const Palette& palette, PaletteFormat format, const QString& name)
{
    return encodePaletteFileWith(palette, format, name, &encodeSwatch);
}

} // namespace

// A damaged file lists the frames before the damage (as valid JSON with
// --json), then fails.
int runList(const Console& console, const PixDocument* document, const Invocation& call)
{
    const FrameIndex& index = document->index();
    console.print(call.json ? jsonListing(index) : textListing(index));
    return index.ok() ? kExitOk : console.fail(index.error);
}

int runThumbnail(const Console& console, const PixDocument*, const Invocation& call)
{
    bool isNumber = false;
    const int size = call.operands[3].toInt(&isNumber);
    if (!isNumber || size < 1)
        return console.usage(QStringLiteral("SIZE is a whole number of pixels from 1, not \"%1\"").arg(call.operands[3]),
                             call.operands[0]);
    const Status written = withCodecs(QStringLiteral("make thumbnails"), [&](const PictureCodecs& codecs) {
        return codecs.writeThumbnail(call.operands[1], call.operands[2], size);
    });
    return written ? kExitOk : console.fail(written.error());
}

// The palette a frame's indices mean, at gamma 0, as the exports carry it.
// With no game known there is none: a grey table would only mislead.
int runPalette(const Console& console, const PixDocument*, const Invocation& call)
{
    const QString out = call.operands[1];
    // Standard output has no extension to go by.
    if (out == QLatin1String("-") && call.format.isEmpty())
        return console.usage(QStringLiteral("palette - needs --format gpl, act, jasc or png: standard output has no extension to go by"),
                             call.operands[0]);
    const Result<PaletteFormat> format = choosePaletteFormat(out == QLatin1String("-") ? QString() : out, call.format);
    if (!format)
        return console.usage(format.error(), call.operands[0]);
    const Result<QString> game = importGameDir(call.gameDir, {}, call.paletteKind());
    if (!game)
        return console.fail(game.error());
    if (game->isEmpty())
        return console.fail(QStringLiteral("No game is known to take the palette from: name it with --game DIR, or store it with set-game."));
    const Palette palette = loadGamePalette(game.value(), call.paletteKind());
    const Result<QByteArray> bytes = encodePaletteFile(palette, format.value(), paletteName(call.paletteKind()));
    if (!bytes)
        return console.fail(bytes.error());
    if (out == QLatin1String("-"))
        return console.printFile(bytes.value(), QStringLiteral("palette"));
    const Status written = writeFileAtomically(out, bytes.value(), Durability::Unsynced);
    return written ? kExitOk : console.fail(written.error());
}

} // namespace quill
