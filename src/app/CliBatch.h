#pragma once

#include <QStringList>

#include <cstdio>

namespace quill {

// The batch round trip of quillmark-cli. `operands` follow the command's name
// (DIR and OUTDIR; FILE and DIR). Exit status as runCli: 0 done, 1 failed
// with one line on `err`, 2 wrong use. While a long run goes on and `err` is a
// terminal, a progress line on it is rewritten in place.

// export-all DIR OUTDIR [--png]
int runExportAll(const QStringList& operands, bool png, std::FILE* out, std::FILE* err);

// import-set FILE DIR [--dry-run]
int runImportSet(const QStringList& operands, bool dryRun, std::FILE* out, std::FILE* err);

} // namespace quill
