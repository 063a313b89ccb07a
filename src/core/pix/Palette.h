#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>

namespace quill {

// 256 entries of blue, green, red, 0: the colour table of an 8-bit BMP.
inline constexpr int kColourTableSize = 1024;
inline constexpr int kMaxGamma = 50;

enum class PaletteKind { Default = 0, Menu = 1 };

// The palette files, relative to the game directory.
inline constexpr const char* kDefaultPalettePath = "data/reg/palettes/drrender.pal";
inline constexpr const char* kMenuPalettePath = "data/reg/palettes/draceflc.pal";

// One colour of a palette, as its components are stored and shown.
struct Rgb {
    quint8 red = 0;
    quint8 green = 0;
    quint8 blue = 0;

    bool operator==(const Rgb&) const = default;
};

// 256 colours as a palette file (or a picture's colour table) gives them, and
// the gamma offset the user has added. Every view of a palette (a BMP colour
// table, the colours of a picture on screen, the matcher's targets) comes from
// here, so no caller unpacks table bytes of its own.
class Palette {
public:
    // Grey: every component 32, what a missing palette file gives.
    Palette();
    static Palette fromPaletteFile(QByteArrayView paletteFile, PaletteKind kind);
    // From 4-byte entries of blue, green, red and a fourth byte; missing entries are black.
    static Palette fromColourTable(QByteArrayView table);

    // The same colours with `gamma` (0 to kMaxGamma in the windows) added to every component,
    // limited to 255. Gamma is never added twice: it replaces the current offset.
    Palette withGamma(int gamma) const;
    int gamma() const { return m_gamma; }

    Rgb colour(int index) const;
    // The colour as the palette file stores it, with the gamma offset: colour()
    // but for the default palette's colour 240, whose red 1 only this
    // program's tables carry (the game's own loader marks that entry so).
    Rgb fileColour(int index) const;
    // Whether `colour` is entry `index`'s: colour() or fileColour(), since a
    // copy of the palette that another tool read from the file carries the
    // file's own colour at 240.
    bool holds(int index, Rgb colour) const;
    // 0xffRRGGBB, Qt's colour layout, for pictures on screen.
    quint32 argb(int index) const;
    // 256 entries of blue, green, red, 0: the colour table of an 8-bit BMP.
    QByteArray colourTable() const;

    bool operator==(const Palette& other) const;

private:
    std::array<Rgb, 256> m_base{};
    bool m_marks240 = false; // the default palette's colour 240 keeps red 1 at any gamma
    int m_gamma = 0;
};

// Builds one colour table from a palette file's bytes (which may be empty or
// short: missing bytes count as 32, so an unreadable file gives grey).
// Every component gets `gamma` added, limited to 255. The default palette's
// colour 240 always has red 1, as the game itself keeps it.
QByteArray buildColourTable(QByteArrayView paletteFile, int gamma, PaletteKind kind);

// Both colour tables of a game directory, rebuilt from disk on every call.
// Failures are not reported: a missing file gives its grey table.
struct ColourTables {
    std::array<QByteArray, 2> tables;

    const QByteArray& operator[](PaletteKind kind) const { return tables[static_cast<size_t>(kind)]; }
};

ColourTables loadPalettes(const QString& gameDir, int gamma);

// Both palettes of a game, read from disk once, at gamma 0; grey for no game
// (an empty `gameDir`), as for a game without palette files.
struct GamePalettes {
    std::array<Palette, 2> palettes;

    const Palette& operator[](PaletteKind kind) const { return palettes[static_cast<size_t>(kind)]; }
};

GamePalettes loadGamePalettes(const QString& gameDir);
// One of them, for a command that needs only that one.
Palette loadGamePalette(const QString& gameDir, PaletteKind kind);

} // namespace quill
