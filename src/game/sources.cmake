set(QUILLMARK_GAME_CORE_SOURCES
  game/CdDrives.cpp game/CdDrives.h
  game/ConfigFile.cpp game/ConfigFile.h
  game/GameDir.cpp game/GameDir.h
  game/Launcher.cpp game/Launcher.h
  game/SampleGame.cpp game/SampleGame.h
)
