#pragma once

#include "app/CliCommon.h"
#include "core/exchange/ImportPlan.h"
#include "core/pix/Palette.h"

#include <QStringList>

#include <cstdio>
#include <optional>

namespace quill {

// The batch round trip of quillmark-cli. `operands` follow the command's name
// (DIR and OUTDIR; FILE and DIR). Exit status as runCli: 0 done, 1 failed
// with one line on `err`, 2 wrong use. While a long run goes on and `err` is a
// terminal, a progress line on it is rewritten in place.

// export-all DIR OUTDIR [--png]
int runExportAll(const QStringList& operands, bool png, const Console& console);

struct SetImportOptions {
    bool dryRun = false;
    ImportChoice choice;         // what --match, --dither and --keep-indices asked for
    std::optional<Palette> game; // the palette the pictures are judged by, at gamma 0; none: no game known
};

// import-set FILE DIR [--dry-run] [--match] [--dither] [--keep-indices]
int runImportSet(const QStringList& operands, const SetImportOptions& options, const Console& console);

} // namespace quill
