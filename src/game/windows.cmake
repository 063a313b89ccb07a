set(QUILLMARK_GAME_WINDOW_SOURCES
  game/CarmaPath.cpp game/CarmaPath.h
  game/GameChange.cpp game/GameChange.h
  game/GameLaunch.cpp game/GameLaunch.h
  game/GameLocator.cpp game/GameLocator.h
  game/Options.cpp game/Options.h
)
