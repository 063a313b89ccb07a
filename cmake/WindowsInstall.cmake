# Windows: the icon in the program's resources (what Explorer and the task bar
# show) and, as a PNG, in Qt's for the window itself: Qt draws SVG only
# through its Svg module, which this build does not have. Both are made from
# the one SVG by the build machine's rsvg-convert and ImageMagick.
find_program(QUILLMARK_RSVG rsvg-convert REQUIRED)
find_program(QUILLMARK_MAGICK NAMES convert-im6.q16 convert REQUIRED)
set(QUILLMARK_ICON_DIR ${CMAKE_BINARY_DIR}/icon)
# At configure time, so that rcc and windres find both when they scan.
file(MAKE_DIRECTORY ${QUILLMARK_ICON_DIR})
execute_process(COMMAND ${QUILLMARK_RSVG} -w 256 -h 256 ${PROJECT_SOURCE_DIR}/data/quillmark.svg -o ${QUILLMARK_ICON_DIR}/quillmark.png
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${QUILLMARK_MAGICK} ${QUILLMARK_ICON_DIR}/quillmark.png -define icon:auto-resize=256,48,32,16
  ${QUILLMARK_ICON_DIR}/quillmark.ico COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/quillmark.svg)
file(WRITE ${QUILLMARK_ICON_DIR}/quillmark.rc "IDI_ICON1 ICON \"quillmark.ico\"\n")
file(WRITE ${QUILLMARK_ICON_DIR}/quillmark-png.qrc
  "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/icons\">\n    <file>quillmark.png</file>\n  </qresource>\n</RCC>\n")
set_source_files_properties(${QUILLMARK_ICON_DIR}/quillmark.rc PROPERTIES OBJECT_DEPENDS ${QUILLMARK_ICON_DIR}/quillmark.ico)
enable_language(RC)
target_sources(quillmark PRIVATE ${QUILLMARK_ICON_DIR}/quillmark.rc ${QUILLMARK_ICON_DIR}/quillmark-png.qrc)
set_target_properties(quillmark PROPERTIES AUTORCC ON WIN32_EXECUTABLE ON)
target_compile_definitions(quillmark PRIVATE QUILLMARK_WINDOW_ICON=":/icons/quillmark.png")

# Everything in one folder, as the package lays it out: the programs, their
# libraries and the codecs module beside them, the read-me beside the window
# (the libraries' import archives are for linking only).
install(TARGETS quillmark quillmark-cli RUNTIME DESTINATION .)
install(TARGETS quillmark-codecs LIBRARY DESTINATION . RUNTIME DESTINATION .)
install(FILES $<TARGET_FILE:quillmark_core> $<TARGET_FILE:quillmark_images> DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/data/README.TXT DESTINATION .)
target_compile_definitions(quillmark_widgets PRIVATE QUILLMARK_README_FROM_BIN=".")
