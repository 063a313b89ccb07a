#pragma once

#include "core/pix/SystemFiles.h"

#include <QByteArray>
#include <QSet>
#include <QString>

namespace quill {

// The longest export name: its temporary file (see writeFileAtomically) must
// still fit the 255 bytes a file system takes for a name.
inline constexpr int kMaxExportNameBytes = kMaxFileNameBytes - kTempNameExtraBytes;

// A frame name comes from the file, so it must not choose where a file goes:
// keeps only the part after the last '/' or '\', drops characters that cannot
// stand in a file name on any system, and never yields "", "." or "..".
QString safeFileName(const QByteArray& frameName, const QString& fallback);

// The single export's proposed name: the frame name less its last four
// characters, then ".BMP" when those four hold no lower-case letter, else
// ".bmp" (ROAD.PIX gives ROAD.BMP, Road.Pix gives Road.bmp). A name too short
// to have an extension keeps its whole text. A name too long for the disk is
// cut before its extension to kMaxExportNameBytes.
QString defaultExportName(const QByteArray& frameName, const QString& extension = QStringLiteral("BMP"));

// Names the files of a set export. The frame name less its extension, then
// ".BMP"; a name whose file this export already wrote gets " (2)", " (3)", …
// so no frame's file silently replaces another's. Long names are cut before
// the number and the extension, as in defaultExportName.
class SetExportNamer {
public:
    explicit SetExportNamer(QString extension = QStringLiteral("BMP")) : m_extension(std::move(extension)) {}

    QString nameFor(const QByteArray& frameName, int frameNumber);

private:
    QString m_extension;
    QSet<QString> m_used; // upper-cased, as Windows compares names
};

} // namespace quill
