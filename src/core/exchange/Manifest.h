#pragma once

#include "core/pix/IndexedImage.h"
#include "core/pix/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace quill {

// Written beside the pictures of one PIX file by the batch export, so that the
// batch import finds each frame's picture by the frame's name.
inline constexpr const char* kManifestFileName = "manifest.json";
// Far above the manifest of any PIX file (about 200 bytes a frame), it keeps
// a wrong file of that name from being read whole.
inline constexpr qint64 kMaxManifestBytes = qint64(16) << 20;
inline constexpr int kManifestVersion = 1;

struct ManifestFrame {
    int index = 0;       // position in the PIX file, 0 first
    QByteArray name;     // the frame's name as the file holds it
    int width = 0;
    int height = 0;
    QString file;        // the picture, a name inside the manifest's folder
    QByteArray checksum; // pixelChecksum of the frame when it was exported
};

struct Manifest {
    QString pixFile; // the PIX file's own name
    QString colours; // where the pictures' colours came from
    QList<ManifestFrame> frames;
};

// SHA-1 of the pixel bytes, rows top first, in lower-case hex.
QByteArray pixelChecksum(QByteArrayView pixels);

QByteArray encodeManifest(const Manifest& manifest);

// Refuses a manifest that is not one of ours, and any entry whose file is not
// a plain name inside the folder: a manifest must not send the import elsewhere.
Result<Manifest> decodeManifest(QByteArrayView json);

} // namespace quill
