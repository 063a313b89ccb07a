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
# The programs' own libraries and the command line's picture codecs, where
# the programs look for them relative to themselves (a private folder: no
# other program links them).
install(TARGETS quillmark_core quillmark_images quillmark-codecs LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/quillmark)

# An installed read-me is not beside the program (bin holds programs only), so
# the read-me window also looks at this path relative to the program's folder.
set(QUILLMARK_README_DIR ${CMAKE_INSTALL_DATADIR}/quillmark)
file(RELATIVE_PATH QUILLMARK_README_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/quillmark)
target_compile_definitions(quillmark_widgets PRIVATE QUILLMARK_README_FROM_BIN="${QUILLMARK_README_FROM_BIN}")
install(FILES ${PROJECT_SOURCE_DIR}/data/README.TXT DESTINATION ${QUILLMARK_README_DIR})

install(FILES ${QUILLMARK_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# bash-completion loads a command's completion by the command's name.
install(FILES ${QUILLMARK_BASH_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
  RENAME quillmark-cli)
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

# The image format plugin, so that every Qt program (image viewers among them)
# reads PIX files. Qt looks for an "imageformats" folder in its own plugin
# folder, in each folder QT_PLUGIN_PATH names and in the program's folder.
# The default is the Qt's own plugin folder relative to the prefix (on Debian
# lib/<arch>/qt6/plugins), so installing under Qt's prefix (/usr) makes the
# plugin one of the system Qt's; under any other prefix, set QT_PLUGIN_PATH
# to <prefix>/<this folder>. The plugin and the thumbnailer entry below form
# the "integration" component, so a package can ship them on their own; an
# install without a component has them too.
if(DEFINED QT6_INSTALL_PLUGINS)
  set(QUILLMARK_QT_PLUGIN_DEFAULT ${QT6_INSTALL_PLUGINS})
else()
  set(QUILLMARK_QT_PLUGIN_DEFAULT ${CMAKE_INSTALL_LIBDIR}/qt6/plugins)
endif()
set(QUILLMARK_INSTALL_QTPLUGINDIR ${QUILLMARK_QT_PLUGIN_DEFAULT} CACHE STRING
  "Qt plugin folder, relative to the prefix, that receives imageformats/ with the PIX plugin")
install(TARGETS quillmark_pix_imageformat LIBRARY DESTINATION ${QUILLMARK_INSTALL_QTPLUGINDIR}/imageformats
  COMPONENT integration)
# The plugin finds the libraries it shares with the programs relative to itself.
cmake_path(ABSOLUTE_PATH QUILLMARK_INSTALL_QTPLUGINDIR BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX} NORMALIZE
  OUTPUT_VARIABLE QUILLMARK_QTPLUGIN_FULLDIR)
file(RELATIVE_PATH QUILLMARK_LIBS_FROM_QTPLUGIN ${QUILLMARK_QTPLUGIN_FULLDIR}/imageformats ${CMAKE_INSTALL_FULL_LIBDIR}/quillmark)
set_target_properties(quillmark_pix_imageformat PROPERTIES INSTALL_RPATH "$ORIGIN/${QUILLMARK_LIBS_FROM_QTPLUGIN}")
install(TARGETS quillmark_core quillmark_images LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/quillmark COMPONENT integration)

# File managers that follow the freedesktop thumbnailer entries (GNOME Files,
# Nemo, Caja and others) show PIX files by their first frame.
install(FILES ${PROJECT_SOURCE_DIR}/data/quillmark.thumbnailer DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers
  COMPONENT integration)
