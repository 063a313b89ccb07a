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

} // namespace quill
