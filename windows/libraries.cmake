# The libraries of the Windows build, compiled from third_party/ into the
# build folder and linked statically, under the names the rest of the
# project uses for the system's libraries on Linux (PkgConfig::SDL, and
# PkgConfig::PNG for the capture; soxr is compiled on every system).
enable_language(C)
set(GLASS_THIRD_PARTY ${PROJECT_SOURCE_DIR}/third_party)
include(${GLASS_THIRD_PARTY}/SDL.cmake)
include(${GLASS_THIRD_PARTY}/SDL_image.cmake)
include(${GLASS_THIRD_PARTY}/SDL_ttf.cmake)
include(${GLASS_THIRD_PARTY}/SDL_mixer.cmake)
include(${GLASS_THIRD_PARTY}/libpng.cmake)
include(${GLASS_THIRD_PARTY}/soxr.cmake)
glass_add_sdl_mixer(glass_sdl)
glass_sdl_headers(${GLASS_SDL_MIXER_DIR}/SDL_mixer.h)

add_library(PkgConfig::SDL INTERFACE IMPORTED)
set_target_properties(PkgConfig::SDL PROPERTIES
  INTERFACE_LINK_LIBRARIES "glass_sdl_image;glass_sdl_ttf;glass_sdl_mixer;glass_sdl")
add_library(PkgConfig::PNG INTERFACE IMPORTED)
set_target_properties(PkgConfig::PNG PROPERTIES INTERFACE_LINK_LIBRARIES glass_png)

# The shown programs start through SDL's entry shim: a window program (no
# console opens beside the show), whose standard output and error go to
# stdout.txt and stderr.txt beside it. The mingw32 library comes first so
# that its start-up code finds the shim's WinMain.
function(glass_windows_shown_program target)
  target_link_libraries(${target} PRIVATE mingw32 glass_sdl_main)
  target_link_options(${target} PRIVATE -mwindows)
endfunction()

# Console programs (the capture, the build's tools, the tests) keep the real
# standard output and error: a plain main that calls the program's SDL_main.
add_library(glass_console_main OBJECT ${CMAKE_CURRENT_LIST_DIR}/console_main.c)
target_link_libraries(glass_console_main PRIVATE glass_sdl)
function(glass_windows_console_program target)
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:glass_console_main>)
endfunction()

# The libraries are compiled for size: they hold most of the programs' code,
# and the zip is downloaded. Not soxr, which is compiled as on every system.
foreach(library glass_sdl glass_sdl_main glass_sdl_image glass_sdl_ttf glass_freetype glass_sdl_mixer glass_mikmod
                glass_png glass_zlib)
  target_compile_options(${library} PRIVATE -Os)
endforeach()
