#pragma once

#include <QString>

#include <array>
#include <optional>

namespace quill {

// The files whose presence proves that a directory holds the game, in the
// order they are tried: the DOS and Windows executables of the releases and
// the demo, and the batch file some installs start from.
extern const std::array<const char*, 7> kGameCandidates;

// CheckGameDir: the index in kGameCandidates of the first candidate in `dir`
// that opens for reading, names matched without regard to case; nullopt when
// none does, whether or not `dir` exists.
std::optional<int> checkGameDir(const QString& dir);

// `dir` made absolute against the current directory, with "." and ".."
// taken out as the system reads them: "/../x" is "/x", which QDir::cleanPath
// leaves as it is.
QString cleanAbsolutePath(const QString& dir);

// The game directory as the program keeps it: a relative one is made
// absolute against the current directory, the one it is tested in, since the
// program makes its own folder current afterwards and would look elsewhere.
// A trailing separator is kept; an empty text (no choice) stays empty.
QString absoluteGameDir(const QString& dir);

// The program's own directory (AppDir): the executable's folder when a file
// can be created there, else the per-user application data folder (created
// on demand). Always ends in the host's separator.
QString appDirFor(const QString& executableDir);

} // namespace quill
