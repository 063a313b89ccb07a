/*
 * Turns the bytes of a palette file or a BMP colour table into 256 colours, and turns those back
 * into colour tables. The base colours stay as they were read; the gamma offset and the mark on
 * colour 240 are applied only when a colour is asked for, so a new gamma starts from the stored
 * values again. Loading a game's palette resolves its path, reads the start of the file and
 * unpacks it; a failed read becomes empty bytes, which unpack to grey.
 */
#include "core/pix/Palette.h"

#include "core/pix/FileIo.h"
#include "core/pix/GamePaths.h"

#include <QFile>

#include <algorithm>

namespace quill {

namespace {

constexpr qint64 kPaletteSkip = 65;
constexpr int kDefaultPaletteMarkedColour = 240;

// A palette that cannot be read is grey, as the game's own loader leaves it;
// a FIFO or device in its place is one that cannot be read, never a wait.
QByteArray readPaletteFile(const QString& path)
{
    // The 65 skipped bytes and 1024 of entries, 1089 in all, are as much as fromPaletteFile()
    // looks at.
    Result<QByteArray> start = readFileStart(path, kPaletteSkip + kColourTableSize);
    return start ? std::move(start).value() : QByteArray();
}

} // namespace

Palette::Palette()
{
    m_base.fill(Rgb{32, 32, 32});
}

Palette Palette::fromPaletteFile(QByteArrayView paletteFile, PaletteKind kind)
{
    // A file of 65 bytes or fewer gives an empty block. The fallback to 32 works byte by byte:
    // with 5 bytes after the skip, entry 1 has its red from the file but green and blue 32.
    const QByteArrayView block = paletteFile.size() > kPaletteSkip ? paletteFile.sliced(kPaletteSkip) : QByteArrayView();
    auto component = [&](qsizetype at) { return at < block.size() ? static_cast<quint8>(block[at]) : quint8(32); };
    Palette palette;
    for (int k = 0; k < 256; ++k)
        palette.m_base[size_t(k)] = Rgb{component(4 * k), component(4 * k + 1), component(4 * k + 2)};
    palette.m_marks240 = kind == PaletteKind::Default;
    return palette;
}

Palette Palette::fromColourTable(QByteArrayView table)
{
    Palette palette;
    for (int k = 0; k < 256; ++k) {
        const qsizetype at = 4 * qsizetype(k);
        // The fourth byte is not needed: a 7-byte table still gives entry 1, from bytes 4 to 6. An
        // entry cut shorter is wholly black.
        palette.m_base[size_t(k)] = at + 2 < table.size()
            ? Rgb{static_cast<quint8>(table[at + 2]), static_cast<quint8>(table[at + 1]), static_cast<quint8>(table[at])}
            : Rgb{};
    }
    return palette;
}

Palette Palette::withGamma(int gamma) const
{
    Palette palette = *this;
    palette.m_gamma = std::clamp(gamma, 0, 255);
    return palette;
}

Rgb Palette::fileColour(int index) const
{
    const Rgb base = m_base[size_t(index & 0xff)];
    // The sum is an int, so 250 with gamma 20 is 270 and stops at 255 instead of wrapping to 14.
    auto lift = [&](quint8 value) { return static_cast<quint8>(std::min(value + m_gamma, 255)); };
    return Rgb{lift(base.red), lift(base.green), lift(base.blue)};
}

Rgb Palette::colour(int index) const
{
    Rgb shown = fileColour(index);
    // Set after the gamma offset, which therefore cannot raise it.
    if (m_marks240 && index == kDefaultPaletteMarkedColour)
        shown.red = 1;
    return shown;
}

bool Palette::holds(int index, Rgb wanted) const
{
    return wanted == colour(index) || wanted == fileColour(index);
}

quint32 Palette::argb(int index) const
{
    const Rgb c = colour(index);
    return 0xff000000u | (quint32(c.red) << 16) | (quint32(c.green) << 8) | quint32(c.blue);
}

QByteArray Palette::colourTable() const
{
    QByteArray table(kColourTableSize, '\0');
    for (int k = 0; k < 256; ++k) {
        const Rgb c = colour(k);
        table[4 * k] = static_cast<char>(c.blue);
        table[4 * k + 1] = static_cast<char>(c.green);
        table[4 * k + 2] = static_cast<char>(c.red);
    }
    return table;
}

bool Palette::operator==(const Palette& other) const
{
    // Compares the colours as shown, not how they came about: a base of 32 at gamma 10 equals a
    // base of 42 at gamma 0.
    for (int k = 0; k < 256; ++k)
        if (colour(k) != other.colour(k))
            return false;
    return true;
}

QByteArray buildColourTable(QByteArrayView paletteFile, int gamma, PaletteKind kind)
{
    return Palette::fromPaletteFile(paletteFile, kind).withGamma(gamma).colourTable();
}

Palette loadGamePalette(const QString& gameDir, PaletteKind kind)
{
    // No game is no palette file: the current folder is not a game the user chose.
    if (gameDir.isEmpty())
        return Palette::fromPaletteFile({}, kind);
    const char* relative = kind == PaletteKind::Menu ? kMenuPalettePath : kDefaultPalettePath;
    return Palette::fromPaletteFile(readPaletteFile(resolveGamePath(gameDir, QString::fromLatin1(relative))), kind);
}

GamePalettes loadGamePalettes(const QString& gameDir)
{
    // The order must follow the values of PaletteKind, which index the array.
    return GamePalettes{{loadGamePalette(gameDir, PaletteKind::Default), loadGamePalette(gameDir, PaletteKind::Menu)}};
}

ColourTables loadPalettes(const QString& gameDir, int gamma)
{
    const GamePalettes palettes = loadGamePalettes(gameDir);
    ColourTables result;
    result.tables[0] = palettes[PaletteKind::Default].withGamma(gamma).colourTable();
    result.tables[1] = palettes[PaletteKind::Menu].withGamma(gamma).colourTable();
    return result;
}

} // namespace quill
