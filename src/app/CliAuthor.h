#pragma once

#include "app/CliCommon.h"

#include <QByteArray>

namespace quill {

class PixDocument;

// The commands of quillmark-cli that change PIX files. Each change to an
// existing file is one locked rewrite that keeps its backup (.BAK) and
// replaces the file in one step, and every new content has been read back
// by the frame index, as the frames intended, before it replaces anything.
// Pictures are judged as import judges them (--match, --dither,
// --keep-indices, --game, --transparent-index).

// import FILE FRAME PICTURE [--resize]; `pix` is FILE's bytes, read whole.
int runImport(const Console& console, const PixDocument* document, const Invocation& call);
// add FILE NAME PICTURE [--at N]
int runAdd(const Console& console, const PixDocument* document, const Invocation& call);
// remove FILE FRAME
int runRemove(const Console& console, const PixDocument* document, const Invocation& call);
// rename FILE FRAME NEWNAME
int runRename(const Console& console, const PixDocument* document, const Invocation& call);
// move FILE FRAME --to N, and the check that --to is there
int runMove(const Console& console, const PixDocument* document, const Invocation& call);
Status checkMove(const Invocation& call);
// pack OUT.PIX PICTURE... [--force]
int runPack(const Console& console, const PixDocument* document, const Invocation& call);
// restore FILE
int runRestore(const Console& console, const PixDocument* document, const Invocation& call);

} // namespace quill
