// The picture codecs of quillmark-cli as a module of their own, so that the
// program links Qt Gui only when a command needs it.
#include "images/LinkedCodecs.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT const quill::PictureCodecs* quillmark_picture_codecs(const char* buildStamp)
{
    if (!buildStamp || quill::pictureCodecsBuildStamp() != buildStamp)
        return nullptr;
    return &quill::linkedPictureCodecs();
}
