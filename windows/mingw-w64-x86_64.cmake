# CMake toolchain file for 64-bit Windows with Debian's mingw-w64 (package
# mingw-w64). Programs built during the build, and the tests, run through
# Wine (package wine).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GLASS_MINGW_PREFIX x86_64-w64-mingw32)
# The posix flavour: its C++ library has std::thread, which the capture uses.
set(CMAKE_C_COMPILER ${GLASS_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GLASS_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${GLASS_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${GLASS_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(GLASS_WINE NAMES wine wine64 PATHS /usr/lib/wine)
if(GLASS_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${GLASS_WINE})
endif()

# Everything linked in, the compiler's runtime and threads included: the
# programs need no DLL that Windows does not have.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
