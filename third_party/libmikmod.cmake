# libmikmod 3.3.11.1 as a static library for the builds that cannot use the
# system's (Windows, the web page): the module loaders, the player and the
# software mixer, with only the silent output driver that SDL_mixer
# registers. The mixer file is compiled from a patched copy in the build
# folder (patches/, and the README beside this file, say why).
#
#   include(third_party/libmikmod.cmake)   ->  target glass_mikmod
include_guard(GLOBAL)

set(GLASS_MIKMOD_DIR ${CMAKE_CURRENT_LIST_DIR}/libmikmod-3.3.11.1)
set(GLASS_MIKMOD_PATCH ${CMAKE_CURRENT_LIST_DIR}/patches/libmikmod-3.3.11.1-sampling-factor.patch)
set(GLASS_MIKMOD_PATCHED ${CMAKE_BINARY_DIR}/third_party/libmikmod/virtch2.c)

find_program(GLASS_PATCH_PROGRAM patch REQUIRED)
add_custom_command(OUTPUT ${GLASS_MIKMOD_PATCHED}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/third_party/libmikmod
  COMMAND ${GLASS_PATCH_PROGRAM} --quiet --output=${GLASS_MIKMOD_PATCHED}
          ${GLASS_MIKMOD_DIR}/playercode/virtch2.c ${GLASS_MIKMOD_PATCH}
  DEPENDS ${GLASS_MIKMOD_DIR}/playercode/virtch2.c ${GLASS_MIKMOD_PATCH}
  COMMENT "Patching libmikmod's virtch2.c")

file(GLOB GLASS_MIKMOD_SOURCES
  ${GLASS_MIKMOD_DIR}/depackers/*.c
  ${GLASS_MIKMOD_DIR}/loaders/*.c
  ${GLASS_MIKMOD_DIR}/mmio/*.c
  ${GLASS_MIKMOD_DIR}/playercode/*.c)
list(REMOVE_ITEM GLASS_MIKMOD_SOURCES ${GLASS_MIKMOD_DIR}/playercode/virtch2.c)
add_library(glass_mikmod STATIC ${GLASS_MIKMOD_SOURCES} ${GLASS_MIKMOD_PATCHED}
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
