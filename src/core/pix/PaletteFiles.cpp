/*
 * Converts palettes to and from the GIMP, Adobe and JASC file formats, and picks a format from a
 * name or a file extension. The writers take the colours as shown, so gamma and the marked colour
 * 240 end up in the file. The readers check the whole structure and return either plain colours or
 * an error with a message; toPalette() then makes a Palette of the colours. Both text readers
 * share the same line splitting and number parsing, while the Adobe reader works on byte
 * positions.
 */
#include "core/pix/PaletteFiles.h"

#include <QFileInfo>

namespace quill {

namespace {

constexpr int kColours = 256;
constexpr qsizetype kActBytes = 3 * kColours;
constexpr qsizetype kActTrailerBytes = 4;
constexpr quint16 kActNoTransparent = 0xFFFF;
// A palette of 256 named colours is a few kilobytes; anything far larger is
// not a palette, and is refused before it is split into lines.
constexpr qsizetype kMaxTextPaletteBytes = 256 * 1024;

QByteArray colourLine(const Rgb& c, const char* format)
{
    // `format` must hold exactly three integer conversions; the components are promoted to int on
    // the way in.
    return QString::asprintf(format, c.red, c.green, c.blue).toLatin1();
}

// Three whole numbers 0 to 255 at the start of `tokens`; the rest is the
// colour's name (GIMP) or ignored.
std::optional<Rgb> parseColour(const QList<QByteArray>& tokens)
{
    if (tokens.size() < 3)
        return std::nullopt;
    int values[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        values[i] = tokens[i].toInt(&ok);
        // Checked before the values are narrowed to quint8, where 256 would turn into 0.
        if (!ok || values[i] < 0 || values[i] > 255)
            return std::nullopt;
    }
    return Rgb{quint8(values[0]), quint8(values[1]), quint8(values[2])};
}

Result<QList<QByteArray>> textLines(QByteArrayView file, const char* kind)
{
    if (file.size() > kMaxTextPaletteBytes)
        return Error{QStringLiteral("A %1 palette of %2 bytes is too large to be one (at most %3).")
                         .arg(QLatin1String(kind)).arg(file.size()).arg(kMaxTextPaletteBytes)};
    // Blank lines are kept, so an index in the list is still the line's place in the file, which
    // badLine() relies on. A final newline leaves one empty line at the end.
    QList<QByteArray> lines = file.toByteArray().split('\n');
    for (QByteArray& line : lines)
        line = line.trimmed(); // also drops the carriage return of CR LF files
    return lines;
}

Error badLine(const char* kind, qsizetype lineIndex)
{
    return Error{QStringLiteral("Not a %1 palette: line %2 is no colour of three numbers 0 to 255.")
                     .arg(QLatin1String(kind)).arg(lineIndex + 1)};
}

} // namespace

Result<PaletteFormat> choosePaletteFormat(const QString& outPath, const QString& formatName)
{
    const QString name = formatName.toLower();
    // A name that is given decides alone: an unknown one is an error and does not fall back to the
    // extension.
    if (!name.isEmpty()) {
        if (name == QLatin1String("gpl") || name == QLatin1String("gimp"))
            return PaletteFormat::Gimp;
        if (name == QLatin1String("act") || name == QLatin1String("adobe"))
            return PaletteFormat::Adobe;
        if (name == QLatin1String("jasc"))
            return PaletteFormat::Jasc;
        if (name == QLatin1String("png") || name == QLatin1String("swatch"))
            return PaletteFormat::SwatchPng;
        return Error{QStringLiteral("Unknown palette format \"%1\": gpl, act, jasc or png.").arg(formatName)};
    }
    const QString suffix = QFileInfo(outPath).suffix().toLower();
    if (suffix == QLatin1String("gpl"))
        return PaletteFormat::Gimp;
    if (suffix == QLatin1String("act"))
        return PaletteFormat::Adobe;
    if (suffix == QLatin1String("png"))
        return PaletteFormat::SwatchPng;
    if (suffix == QLatin1String("pal"))
        return Error{QStringLiteral("\".pal\" is the game's own palette format; name the format (jasc) to write a "
                                    "JASC palette under that extension.")};
    return Error{QStringLiteral("%1: the extension names no palette format (.gpl, .act or .png; jasc by name).")
                     .arg(QFileInfo(outPath).fileName())};
}

Palette toPalette(const PaletteColours& colours)
{
    // Packed as blue, green, red because fromColourTable() unpacks in that order; the zero fill
    // makes missing entries black. The result has gamma 0 and no mark on colour 240, so colours
    // read from a file come back unchanged. The transparent index is not carried over.
    QByteArray table(4 * qsizetype(kColours), '\0');
    for (qsizetype k = 0; k < std::min<qsizetype>(colours.colours.size(), kColours); ++k) {
        const Rgb& c = colours.colours[k];
        table[4 * k] = static_cast<char>(c.blue);
        table[4 * k + 1] = static_cast<char>(c.green);
        table[4 * k + 2] = static_cast<char>(c.red);
    }
    return Palette::fromColourTable(table);
}

QByteArray writeGimpPalette(const Palette& palette, const QString& name)
{
    // A line break in the name would start a new line in the header, which a reader would take for
    // a colour: "a\nb" is written as "a b".
    QString oneLine = name;
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Sixteen columns show the palette's ramps as rows in the paint program.
    QByteArray out = "GIMP Palette\nName: " + oneLine.toUtf8() + "\nColumns: 16\n#\n";
    for (int k = 0; k < kColours; ++k)
        out += colourLine(palette.colour(k), "%3d %3d %3d\t") + "Index " + QByteArray::number(k) + '\n';
    return out;
}

QByteArray writeAdobeColourTable(const Palette& palette, std::optional<quint8> transparent)
{
    QByteArray out;
    out.reserve(kActBytes + kActTrailerBytes);
    for (int k = 0; k < kColours; ++k) {
        const Rgb c = palette.colour(k);
        out.append(static_cast<char>(c.red)).append(static_cast<char>(c.green)).append(static_cast<char>(c.blue));
    }
    // Both numbers go out high byte first: 256 colours with transparent index 5 give the bytes 01
    // 00 00 05, for a file of 772 bytes instead of 768.
    if (transparent) {
        for (const quint16 value : {quint16(kColours), quint16(*transparent)})
            out.append(static_cast<char>(value >> 8)).append(static_cast<char>(value & 0xFF));
    }
    return out;
}

QByteArray writeJascPalette(const Palette& palette)
{
    // Paint Shop Pro wrote these with CR LF, and some readers insist on it.
    QByteArray out = "JASC-PAL\r\n0100\r\n256\r\n";
    // The count of 256 in the header has to match the number of lines written here, since
    // readJascPalette() refuses a file where they differ.
    for (int k = 0; k < kColours; ++k)
        out += colourLine(palette.colour(k), "%d %d %d\r\n");
    return out;
}

Result<PaletteColours> readGimpPalette(QByteArrayView file)
{
    Result<QList<QByteArray>> lines = textLines(file, "GIMP");
    if (!lines)
        return lines.failure();
    // The lines are already trimmed, so the comparison holds for LF and CR LF files alike.
    if (lines->isEmpty() || lines->first() != "GIMP Palette")
        return Error{QStringLiteral("Not a GIMP palette: it does not start with \"GIMP Palette\".")};
    PaletteColours result;
    for (qsizetype i = 1; i < lines->size(); ++i) {
        const QByteArray& line = lines.value()[i];
        if (line.isEmpty() || line.startsWith('#') || line.startsWith("Name:") || line.startsWith("Columns:"))
            continue;
        // Collapsing the white space turns both the padding and the tab before the name into
        // single spaces: "  0  32 255\tIndex 7" becomes the tokens 0, 32, 255, Index and 7, of
        // which the first three count.
        const std::optional<Rgb> colour = parseColour(line.simplified().split(' '));
        if (!colour)
            return badLine("GIMP", i);
        // Tested before appending, so 256 colours pass and the 257th is refused.
        if (result.colours.size() == kColours)
            return Error{QStringLiteral("The GIMP palette has more than %1 colours.").arg(kColours)};
        result.colours.append(*colour);
    }
    if (result.colours.isEmpty())
        return Error{QStringLiteral("The GIMP palette holds no colours.")};
    return result;
}

Result<PaletteColours> readAdobeColourTable(QByteArrayView file)
{
    // With only these two sizes let through, every byte position used below lies inside the file:
    // the last colour ends at 3 * 255 + 2 = 767, and the trailer is read only when it is there.
    if (file.size() != kActBytes && file.size() != kActBytes + kActTrailerBytes)
        return Error{QStringLiteral("Not an Adobe colour table: it is %1 bytes, not %2 or %3.")
                         .arg(file.size()).arg(kActBytes).arg(kActBytes + kActTrailerBytes)};
    auto byte = [&](qsizetype at) { return static_cast<quint8>(file[at]); };
    int count = kColours;
    PaletteColours result;
    if (file.size() > kActBytes) {
        // High byte first, as writeAdobeColourTable() writes them: 01 00 is 256.
        count = byte(kActBytes) * 256 + byte(kActBytes + 1);
        const int transparent = byte(kActBytes + 2) * 256 + byte(kActBytes + 3);
        if (count < 1 || count > kColours)
            return Error{QStringLiteral("The colour table claims %1 colours (1 to %2).").arg(count).arg(kColours)};
        // 0xFFFF stands for no transparent colour and must be tested before the range, which it
        // would fail.
        if (transparent != kActNoTransparent) {
            if (transparent >= count)
                return Error{QStringLiteral("The colour table's transparent index %1 is not among its %2 colours.")
                                 .arg(transparent).arg(count)};
            result.transparent = transparent;
        }
    }
    // Only the claimed colours are taken; the triples after them are padding and are dropped.
    for (int k = 0; k < count; ++k)
        result.colours.append(Rgb{byte(3 * k), byte(3 * k + 1), byte(3 * k + 2)});
    return result;
}

Result<PaletteColours> readJascPalette(QByteArrayView file)
{
    Result<QList<QByteArray>> lines = textLines(file, "JASC");
    if (!lines)
        return lines.failure();
    const QList<QByteArray>& text = lines.value();
    // The size is tested first, as the count is read from the third line.
    if (text.size() < 3 || text[0] != "JASC-PAL" || text[1] != "0100")
        return Error{QStringLiteral("Not a JASC palette: it does not start with \"JASC-PAL\" and \"0100\".")};
    bool ok = false;
    const int count = text[2].toInt(&ok);
    if (!ok || count < 1 || count > kColours)
        return Error{QStringLiteral("The JASC palette's count \"%1\" is not 1 to %2.").arg(QString::fromLatin1(text[2])).arg(kColours)};
    // A count of 2 needs at least 5 lines. This keeps the loop below within the list; a blank line
    // among the colours is caught there as a bad line.
    if (text.size() < 3 + count)
        return Error{QStringLiteral("The JASC palette names %1 colours but holds %2.").arg(count).arg(text.size() - 3)};
    PaletteColours result;
    for (qsizetype i = 3; i < 3 + count; ++i) {
        const std::optional<Rgb> colour = parseColour(text[i].simplified().split(' '));
        if (!colour)
            return badLine("JASC", i);
        result.colours.append(*colour);
    }
    // Empty lines after the colours are allowed, because a final newline already leaves one.
    for (qsizetype i = 3 + count; i < text.size(); ++i) {
        if (!text[i].isEmpty())
            return Error{QStringLiteral("The JASC palette has more lines than its %1 colours.").arg(count)};
    }
    return result;
}

Result<QByteArray> encodePaletteFileWith(const Palette& palette, PaletteFormat format, const QString& name, SwatchEncoder swatchPng)
{
    // The Adobe table is written without a trailer here, so it carries no transparent index.
    // `swatchPng` is called for the swatch format alone and must not be null then. The error after
    // the switch answers a value that is none of the enumerators.
    switch (format) {
    case PaletteFormat::Gimp:
        return writeGimpPalette(palette, name);
    case PaletteFormat::Adobe:
        return writeAdobeColourTable(palette);
    case PaletteFormat::Jasc:
        return writeJascPalette(palette);
    case PaletteFormat::SwatchPng:
        return swatchPng(palette);
    }
    return Error{QStringLiteral("Unknown palette format.")};
}

} // namespace quill
