# What `cmake --install` puts where: the programs, the read-me the windowed
# program shows, and what a Linux desktop needs to offer Quillmark for the
# game's PIX files (a desktop entry, the file type, the icon).
include(GNUInstallDirs)

# The icon is an SVG; Qt draws SVG only through the plugins of its Svg module,
# for the window icon as for the desktop's. Asking for the module here makes
# a machine without them fail at configure time instead of showing no icon.
find_package(Qt6 REQUIRED COMPONENTS Svg)

# The window icon is the installed icon itself, built into the program.
target_sources(quillmark PRIVATE ${PROJECT_SOURCE_DIR}/data/quillmark.qrc)
set_target_properties(quillmark PROPERTIES AUTORCC ON)

install(TARGETS quillmark quillmark-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# An installed read-me is not beside the program (bin holds programs only), so
# the read-me window also looks at this path relative to the program's folder.
set(QUILLMARK_README_DIR ${CMAKE_INSTALL_DATADIR}/quillmark)
file(RELATIVE_PATH QUILLMARK_README_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/quillmark)
target_compile_definitions(quillmark_widgets PRIVATE QUILLMARK_README_FROM_BIN="${QUILLMARK_README_FROM_BIN}")
install(FILES ${PROJECT_SOURCE_DIR}/data/README.TXT DESTINATION ${QUILLMARK_README_DIR})

install(FILES ${PROJECT_SOURCE_DIR}/data/quillmark.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/quillmark-pix.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${PROJECT_SOURCE_DIR}/data/quillmark.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# A file type takes effect only once the MIME database of its prefix is rebuilt,
# and a new icon only once an icon cache there (if the prefix has one) is.
# Packages do both in their own triggers and install with DESTDIR, so only a
# direct install does it here, with whichever tools the machine has.
set(QUILLMARK_REFRESH_CACHES [[
  set(data "@CMAKE_INSTALL_DATADIR@")
  if(NOT IS_ABSOLUTE "${data}")
    set(data "${CMAKE_INSTALL_PREFIX}/${data}")
  endif()
  find_program(QUILLMARK_UPDATE_MIME update-mime-database)
  find_program(QUILLMARK_UPDATE_ICONS gtk-update-icon-cache)
  if("$ENV{DESTDIR}" STREQUAL "")
    if(QUILLMARK_UPDATE_MIME)
      execute_process(COMMAND "${QUILLMARK_UPDATE_MIME}" "${data}/mime")
    endif()
    if(QUILLMARK_UPDATE_ICONS AND EXISTS "${data}/icons/hicolor/icon-theme.cache")
      execute_process(COMMAND "${QUILLMARK_UPDATE_ICONS}" --quiet --force "${data}/icons/hicolor")
    endif()
  endif()
]])
string(CONFIGURE "${QUILLMARK_REFRESH_CACHES}" QUILLMARK_REFRESH_CACHES @ONLY)
install(CODE "${QUILLMARK_REFRESH_CACHES}")
