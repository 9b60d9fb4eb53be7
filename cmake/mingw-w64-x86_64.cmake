# Cross build for 64-bit Windows with mingw-w64 on Debian. The -posix
# compilers carry std::thread and std::mutex, which GoogleTest needs; the
# default win32 thread model of GCC 12 has neither.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TILEMINT_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TILEMINT_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TILEMINT_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TILEMINT_MINGW_TRIPLE}-windres)

# The static libjpeg-turbo and Little CMS of the portable imaging, which
# tools/setup-mingw-libraries.sh builds into this prefix; pkg-config reads
# their .pc files and no host ones.
if(DEFINED ENV{TILEMINT_MINGW_CACHE})
  set(TILEMINT_MINGW_PREFIX $ENV{TILEMINT_MINGW_CACHE}/prefix)
else()
  set(TILEMINT_MINGW_PREFIX $ENV{HOME}/.cache/tilemint-mingw/prefix)
endif()
set(ENV{PKG_CONFIG_LIBDIR} ${TILEMINT_MINGW_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_FIND_ROOT_PATH /usr/${TILEMINT_MINGW_TRIPLE} ${TILEMINT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test discovery and ctest run the .exe files under Wine, in a throwaway
# prefix inside the build folder, with the Japanese ANSI code page (932).
set(CMAKE_CROSSCOMPILING_EMULATOR
  ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run.sh --prefix ${CMAKE_BINARY_DIR}/wineprefix)
