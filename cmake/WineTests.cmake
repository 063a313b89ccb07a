# A Windows build made on Linux runs its tests under wine: ctest starts each
# test program through a script that sets up wine's prefix and DLL path.
find_program(QUILLMARK_WINE wine REQUIRED)
set(QUILLMARK_WINDOWS_QT "${Qt6_DIR}/../../.." CACHE PATH "The cross-built Qt the tests take their DLLs from")
get_filename_component(QUILLMARK_WINDOWS_QT "${QUILLMARK_WINDOWS_QT}" ABSOLUTE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll OUTPUT_VARIABLE QUILLMARK_LIBSTDCXX OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libwinpthread-1.dll OUTPUT_VARIABLE QUILLMARK_WINPTHREAD OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(QUILLMARK_MINGW_RUNTIME "${QUILLMARK_LIBSTDCXX}" DIRECTORY)
get_filename_component(QUILLMARK_MINGW_THREADS "${QUILLMARK_WINPTHREAD}" DIRECTORY)
set(QUILLMARK_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine)
# Where the build puts the core's and the codecs' DLLs, beside the programs.
set(QUILLMARK_OWN_DLLS ${CMAKE_BINARY_DIR}/src)
set(QUILLMARK_WINE_FONTS /usr/share/fonts/truetype/liberation2 CACHE PATH "The fonts the window tests see under wine (Debian's fonts-liberation2)")
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Wine shows the build machine's whole file system as drive Z: a path built
# into a test program starts with it there (empty in a native build).
set(QUILLMARK_HOST_DRIVE Z:)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
