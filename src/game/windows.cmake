set(QUILLMARK_GAME_WINDOW_SOURCES
  game/CarmaPath.cpp game/CarmaPath.h
  game/GameLocator.cpp game/GameLocator.h
)
