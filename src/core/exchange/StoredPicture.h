#pragma once

#include "core/exchange/BmpImport.h"
#include "core/exchange/ImportPlan.h"
#include "core/pix/FileIo.h"

#include <QString>

#include <optional>

namespace quill {

// An uncompressed 8-bit BMP whose indices go into a frame as they are, its
// file mapped and its rows found there: a writer sends them from the file
// as they lie, in the frame's order, and only the system copies them. No
// byte of the mapping is read here, so a picture cut short meanwhile fails
// that write, never the program.
class StoredPicture {
public:
    // Nothing when the picture is of another kind, when judging it would take
    // a look at its pixels, or when the system does not map: it is then read
    // whole, as any other.
    static std::optional<StoredPicture> open(const QString& path, const std::optional<Palette>& game, ImportChoice choice);

    int width() const { return m_rows.width; }
    int height() const { return m_rows.height; }
    // The rows top first, as pieces of the mapping, which the system is
    // asked to map in at once: each row alone is too short for the hint.
    FilePieces rowsTopFirst() const;
    // What a write of the rows gave, said of the picture when it was cut short
    // meanwhile: the system's own words would name the file written.
    Status asWritten(Status written) const;

private:
    StoredPicture(QString path, FileBytes file, StoredRows rows)
        : m_path(std::move(path)), m_file(std::move(file)), m_rows(rows) {}

    QString m_path;
    FileBytes m_file;
    StoredRows m_rows;
};

} // namespace quill
