#pragma once

#include "app/CliCommon.h"

#include <QByteArray>

namespace quill {

class PixDocument;

// Commands of quillmark-cli that look at files and write something new:
// each takes the PIX file's bytes where it reads one (see Command), its
// operands and options, and gives the exit status.

// list FILE [--json]
int runList(const Console& console, const PixDocument* document, const Invocation& call);
// thumbnail FILE OUT SIZE (OUT may be -)
int runThumbnail(const Console& console, const PixDocument* document, const Invocation& call);
// palette OUT [--game DIR] [--menu] [--format NAME]
int runPalette(const Console& console, const PixDocument* document, const Invocation& call);

} // namespace quill
