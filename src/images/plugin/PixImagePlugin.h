#pragma once

#include <QImageIOPlugin>

namespace quill {

// Lets every Qt program read PIX files as images, one image per frame, once
// the plugin lies in an "imageformats" folder on the program's plugin path.
class PixImagePlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "pix.json")

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override;
    QImageIOHandler* create(QIODevice* device, const QByteArray& format = QByteArray()) const override;
};

} // namespace quill
