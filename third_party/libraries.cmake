# Every library the programs use, compiled from third_party/ into the build
# folder and linked statically, under the names the rest of the project uses
# for the system's libraries (PkgConfig::SDL, and PkgConfig::PNG for the
# capture; soxr is compiled for the capture on every system, see
# capture/CMakeLists.txt). Windows always builds this way
# (windows/libraries.cmake); Linux with cmake -DGLASS_VENDORED=ON.
enable_language(C)
set(GLASS_THIRD_PARTY ${PROJECT_SOURCE_DIR}/third_party)
include(${GLASS_THIRD_PARTY}/SDL.cmake)
include(${GLASS_THIRD_PARTY}/SDL_image.cmake)
include(${GLASS_THIRD_PARTY}/SDL_ttf.cmake)
include(${GLASS_THIRD_PARTY}/SDL_mixer.cmake)
include(${GLASS_THIRD_PARTY}/libpng.cmake)
glass_add_sdl_mixer(glass_sdl)
glass_sdl_headers(${GLASS_SDL_MIXER_DIR}/SDL_mixer.h)

add_library(PkgConfig::SDL INTERFACE IMPORTED)
set_target_properties(PkgConfig::SDL PROPERTIES
  INTERFACE_LINK_LIBRARIES "glass_sdl_image;glass_sdl_ttf;glass_sdl_mixer;glass_sdl")
add_library(PkgConfig::PNG INTERFACE IMPORTED)
set_target_properties(PkgConfig::PNG PROPERTIES INTERFACE_LINK_LIBRARIES glass_png)

# The libraries are compiled for size: they hold most of the programs' code,
# and the downloads carry them. Not soxr, which is compiled alike on every
# system, so that the sound is the same bytes everywhere.
foreach(library glass_sdl glass_sdl_image glass_sdl_ttf glass_freetype glass_sdl_mixer glass_mikmod
                glass_png glass_zlib)
  target_compile_options(${library} PRIVATE -Os)
endforeach()
