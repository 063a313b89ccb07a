set(QUILLMARK_IMAGES_SOURCES
  images/BatchExport.cpp images/BatchExport.h
  images/ImageConvert.cpp images/ImageConvert.h
  images/LinkedCodecs.cpp images/LinkedCodecs.h
  images/PaletteExport.cpp images/PaletteExport.h
  images/PictureImport.cpp images/PictureImport.h
  images/PngExchange.cpp images/PngExchange.h
  images/Thumbnail.cpp images/Thumbnail.h
  images/ViewColours.cpp images/ViewColours.h
)
