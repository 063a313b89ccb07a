/*
 * Hands out the linked-in codecs, so asking cannot fail here.
 */
#include "app/CliCodecs.h"

#include "images/LinkedCodecs.h"

namespace quill {

Result<const PictureCodecs*> pictureCodecs(const QString&)
{
    return &linkedPictureCodecs();
}

} // namespace quill
