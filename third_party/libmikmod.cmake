# libmikmod 3.3.11.1 as a static library for the builds that cannot use the
# system's (Windows, the web page): the ProTracker loader, the player and
# the software mixer, with only the silent output driver that SDL_mixer
# registers. Compiled from a patched copy in the build folder (patches/, and
# the README beside this file, say why); the one loader is registered by
# libmikmod-config/glass_loaders.c in place of the library's list of all.
#
#   include(third_party/libmikmod.cmake)   ->  target glass_mikmod
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/patched_copy.cmake)

glass_patched_copy(libmikmod ${CMAKE_CURRENT_LIST_DIR}/libmikmod-3.3.11.1 GLASS_MIKMOD_DIR
  ${CMAKE_CURRENT_LIST_DIR}/patches/libmikmod-3.3.11.1-sampling-factor.patch
  ${CMAKE_CURRENT_LIST_DIR}/patches/libmikmod-3.3.11.1-no-unpackers.patch)

file(GLOB GLASS_MIKMOD_SOURCES
  ${GLASS_MIKMOD_DIR}/mmio/*.c
  ${GLASS_MIKMOD_DIR}/playercode/*.c)
list(REMOVE_ITEM GLASS_MIKMOD_SOURCES ${GLASS_MIKMOD_DIR}/playercode/mlreg.c)
add_library(glass_mikmod STATIC ${GLASS_MIKMOD_SOURCES} ${GLASS_MIKMOD_DIR}/loaders/load_mod.c
  ${CMAKE_CURRENT_LIST_DIR}/libmikmod-config/glass_loaders.c
  ${GLASS_MIKMOD_DIR}/drivers/drv_nos.c ${GLASS_MIKMOD_DIR}/posix/strcasecmp.c)
target_include_directories(glass_mikmod PUBLIC ${GLASS_MIKMOD_DIR}/include
  PRIVATE ${CMAKE_CURRENT_LIST_DIR}/libmikmod-config ${GLASS_MIKMOD_DIR}/playercode)
# MIKMOD_STATIC: no dllimport/dllexport on Windows. The configuration is our
# libmikmod-config/config.h: no output driver but the silent one, no SIMD, no
# threads; the high-quality mixer (virtch2.c) as in Debian's build.
target_compile_definitions(glass_mikmod PRIVATE MIKMOD_BUILD HAVE_CONFIG_H PUBLIC MIKMOD_STATIC)
if(CMAKE_C_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(glass_mikmod PRIVATE -w)
endif()
