set(QUILLMARK_GAME_CORE_SOURCES
  game/ConfigFile.cpp game/ConfigFile.h
  game/GameDir.cpp game/GameDir.h
  game/SampleGame.cpp game/SampleGame.h
)
