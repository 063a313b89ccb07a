set(QUILLMARK_PIX_SOURCES
  pix/BmpWriter.cpp pix/BmpWriter.h
  pix/FileIo.cpp pix/FileIo.h
  pix/GamePaths.cpp pix/GamePaths.h
  pix/IndexedImage.cpp pix/IndexedImage.h
  pix/Palette.cpp pix/Palette.h
  pix/PixLayout.cpp pix/PixLayout.h
  pix/PixWriter.cpp pix/PixWriter.h
  pix/Result.h
  pix/Version.h
)
