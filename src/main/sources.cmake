set(QUILLMARK_MAIN_SOURCES
  main/AppState.h
  main/BusyCursor.h
  main/MessageBoxes.cpp main/MessageBoxes.h
  main/Twips.cpp main/Twips.h
)
