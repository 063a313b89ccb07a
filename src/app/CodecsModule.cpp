// The picture codecs of quillmark-cli as a Qt plugin of their own, so that
// the program links Qt Gui only when a command needs it.
#include "images/LinkedCodecs.h"

#include <QObject>

namespace quill {

class CodecsModule : public QObject, public LinkedCodecs {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QUILLMARK_PICTURE_CODECS_IID)
    Q_INTERFACES(quill::PictureCodecs)
};

} // namespace quill

#include "CodecsModule.moc"
