#pragma once

#include <QByteArrayView>

namespace quill::fuzz {

// One entry per reader of outside bytes. Each feeds the bytes through the
// reader and checks what must hold of any answer; a broken promise aborts, so
// the fuzzer reports it like a crash. The regression test replays the same
// entries over the inputs that once broke them.
void pixReader(QByteArrayView bytes);
void paletteReader(QByteArrayView bytes);
void bmpDecoder(QByteArrayView bytes);
void configReader(QByteArrayView bytes);
void pngChunks(QByteArrayView bytes);
void pictureDecoder(QByteArrayView bytes);
void manifest(QByteArrayView bytes);
// The GIMP, Adobe and JASC palette readers.
void paletteFiles(QByteArrayView bytes);

} // namespace quill::fuzz
