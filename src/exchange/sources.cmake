set(QUILLMARK_EXCHANGE_CORE_SOURCES
  exchange/ExportNames.cpp exchange/ExportNames.h
  exchange/SetExport.cpp exchange/SetExport.h
  exchange/BmpImport.cpp exchange/BmpImport.h
  exchange/FileOps.cpp exchange/FileOps.h
  exchange/PixRewrite.cpp exchange/PixRewrite.h
  exchange/RewriteSteps.cpp exchange/RewriteSteps.h
  exchange/FrameSetRewrite.cpp exchange/FrameSetRewrite.h
  exchange/ColourMatch.cpp exchange/ColourMatch.h
  exchange/PictureColours.cpp exchange/PictureColours.h
  exchange/Manifest.cpp exchange/Manifest.h
)
