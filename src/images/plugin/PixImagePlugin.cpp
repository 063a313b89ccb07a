#include "PixImagePlugin.h"

#include "PixImageHandler.h"

namespace quill {

QImageIOPlugin::Capabilities PixImagePlugin::capabilities(QIODevice* device, const QByteArray& format) const
{
    // Named by the file's suffix or by the caller: read by the frame layout,
    // as Quillmark reads such a file. Unnamed: claimed by content only.
    if (format == "pix")
        return CanRead;
    if (!format.isEmpty() || !device || !device->isOpen() || !device->isReadable())
        return {};
    return PixImageHandler::canRead(device) ? Capabilities(CanRead) : Capabilities();
}

QImageIOHandler* PixImagePlugin::create(QIODevice* device, const QByteArray&) const
{
    auto* handler = new PixImageHandler;
    handler->setDevice(device);
    // Qt passes the file's suffix here even when the content chose this
    // plugin; the format a reader reports is the content's.
    handler->setFormat("pix");
    return handler;
}

} // namespace quill
