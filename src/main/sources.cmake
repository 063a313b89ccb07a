set(QUILLMARK_MAIN_SOURCES
  main/AppState.h
  main/BusyCursor.h
  main/FileLists.cpp main/FileLists.h
  main/DialogParts.h
  main/Form1.cpp main/Form1.h main/Form1Actions.cpp main/Form1Render.cpp
  main/FrameCombo.cpp main/FrameCombo.h
  main/FullScreen.cpp main/FullScreen.h
  main/ImageConvert.cpp main/ImageConvert.h
  main/ImageView.cpp main/ImageView.h
  main/MessageBoxes.cpp main/MessageBoxes.h
  main/PictureBox.cpp main/PictureBox.h
  main/StatusStrip.cpp main/StatusStrip.h
  main/Twips.cpp main/Twips.h
  main/WindowFonts.cpp main/WindowFonts.h
)
