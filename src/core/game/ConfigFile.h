#pragma once

#include "core/pix/Result.h"

#include <QByteArray>
#include <QString>

namespace quill {

// The six settings kept in QUILLMRK.CFG. Numbers are 1 for on and 0 for off;
// a damaged file may hold other values, which are kept as read.
struct Settings {
    QString carmaDir;      // record 1, as stored (with or without trailing separator)
    qint16 launchSvga = 0; // record 2
    qint16 useDosExe = 0;  // record 3
    QString param;         // record 4
    qint16 showAbout = 0;  // record 5
    QString pictureEditor; // record 6, plain text: the program "Edit in Other Program..." opens; empty for the desktop's own
};

inline constexpr const char* kConfigFileName = "QUILLMRK.CFG";

// The file is a row of 128-byte records numbered from 1; a value never spans
// two records, which bounds the texts.
inline constexpr int kConfigRecordSize = 128;
inline constexpr int kMaxDirBytes = kConfigRecordSize - 4;   // tagged text
inline constexpr int kMaxParamBytes = kConfigRecordSize - 2; // plain text

// Decodes the records from the file's bytes. Never fails: whatever cannot be
// read (beyond the end, unknown tag, length running past its record) is empty.
Settings parseConfig(const QByteArray& bytes);

// ReadConfig. A missing file is created empty, as the first start leaves it
// when the user cancels; a file that cannot be opened or created is an Error.
Result<Settings> readConfig(const QString& path);

// Record 1 from carmaDir, then records 2 to 5 with the defaults 0, 0, "", 1.
Status writeConfigDefaults(const QString& path, const QString& carmaDir);
// Record 1 only.
Status writeConfigDir(const QString& path, const QString& carmaDir);
// Records 2 to 5 only; record 1 stays byte for byte as it was.
Status writeConfigSettings(const QString& path, const Settings& settings);
// Record 6 only: written when the picture editor changes, so a file that
// never named one keeps whatever followed record 5.
Status writeConfigPictureEditor(const QString& path, const QString& program);
// Removes the file if it exists.
Status deleteConfig(const QString& path);

// The value forms the writers put at the start of a record. Texts longer than
// a 16-bit length can count are cut to fit; the writers refuse them earlier.
QByteArray encodeTaggedText(const QByteArray& text); // 08 00 len_lo len_hi text
QByteArray encodeTaggedInt(qint16 value);            // 02 00 v_lo v_hi
QByteArray encodePlainText(const QByteArray& text);  // len_lo len_hi text

} // namespace quill
