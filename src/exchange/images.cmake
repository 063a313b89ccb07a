# Image formats beyond BMP and the batch round trip built on them. They need
# Qt's image reader and writer (Qt Gui), never widgets; what needs Qt Core
# alone (colour matching, the manifest, the frame-set rewrite) is in the core.
set(QUILLMARK_IMAGES_SOURCES
  exchange/PngExchange.cpp exchange/PngExchange.h
  exchange/PictureImport.cpp exchange/PictureImport.h
  exchange/BatchExport.cpp exchange/BatchExport.h
  exchange/BatchImport.cpp exchange/BatchImport.h
  app/CliBatch.cpp app/CliBatch.h
)
