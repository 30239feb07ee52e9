# SDL 1.2.15 as a static library for Windows, with its entry shim as a
# library of its own (SDL_win32_main.c: it splits the command line, sends
# standard output and standard error to stdout.txt and stderr.txt beside the
# program, calls main and exits with its value). The configuration is
# SDL-windows-config/SDL_config.h.
#
#   include(third_party/SDL.cmake)
#   -> glass_sdl (the library), glass_sdl_main (the entry shim),
#      GLASS_SDL_INCLUDE_DIR (a folder whose SDL/ holds SDL's headers, so
#      that <SDL/SDL.h> and "SDL.h" both work; glass_sdl adds it)
include_guard(GLOBAL)

set(GLASS_SDL_DIR ${CMAKE_CURRENT_LIST_DIR}/SDL-1.2.15)
set(GLASS_SDL_INCLUDE_DIR ${CMAKE_BINARY_DIR}/third_party/include)

# SDL's headers and its companions' go into one SDL/ folder: the program
# includes <SDL/SDL_mixer.h>, the libraries "SDL.h".
function(glass_sdl_headers)
  file(MAKE_DIRECTORY ${GLASS_SDL_INCLUDE_DIR}/SDL)
  foreach(header ${ARGN})
    configure_file(${header} ${GLASS_SDL_INCLUDE_DIR}/SDL/ COPYONLY)
  endforeach()
endfunction()

file(GLOB sdl_headers ${GLASS_SDL_DIR}/include/*.h)
glass_sdl_headers(${sdl_headers} ${CMAKE_CURRENT_LIST_DIR}/SDL-windows-config/SDL_config.h)

set(sdl_sources
  SDL.c SDL_error.c SDL_fatal.c
  audio/SDL_audio.c audio/SDL_audiocvt.c audio/SDL_mixer.c audio/SDL_wave.c audio/dummy/SDL_dummyaudio.c
  audio/disk/SDL_diskaudio.c audio/windib/SDL_dibaudio.c audio/windx5/SDL_dx5audio.c
  cdrom/SDL_cdrom.c cdrom/dummy/SDL_syscdrom.c
  cpuinfo/SDL_cpuinfo.c
  events/SDL_active.c events/SDL_events.c events/SDL_expose.c events/SDL_keyboard.c events/SDL_mouse.c
  events/SDL_quit.c events/SDL_resize.c
  file/SDL_rwops.c
  joystick/SDL_joystick.c joystick/win32/SDL_mmjoystick.c
  loadso/win32/SDL_sysloadso.c
  stdlib/SDL_getenv.c stdlib/SDL_iconv.c stdlib/SDL_malloc.c stdlib/SDL_qsort.c stdlib/SDL_stdlib.c
  stdlib/SDL_string.c
  thread/SDL_thread.c thread/generic/SDL_syscond.c thread/win32/SDL_sysmutex.c thread/win32/SDL_syssem.c
  thread/win32/SDL_systhread.c
  timer/SDL_timer.c timer/win32/SDL_systimer.c
  video/SDL_RLEaccel.c video/SDL_blit.c video/SDL_blit_0.c video/SDL_blit_1.c video/SDL_blit_A.c
  video/SDL_blit_N.c video/SDL_bmp.c video/SDL_cursor.c video/SDL_gamma.c video/SDL_pixels.c
  video/SDL_stretch.c video/SDL_surface.c video/SDL_video.c video/SDL_yuv.c video/SDL_yuv_sw.c
  video/dummy/SDL_nullevents.c video/dummy/SDL_nullmouse.c video/dummy/SDL_nullvideo.c
  video/wincommon/SDL_sysevents.c video/wincommon/SDL_sysmouse.c video/wincommon/SDL_syswm.c
  video/wincommon/SDL_wingl.c video/windib/SDL_dibvideo.c)
list(TRANSFORM sdl_sources PREPEND ${GLASS_SDL_DIR}/src/)

# The GDI driver's events are compiled from a patched copy in the build
# folder (patches/SDL-1.2.15-alt-f4.patch says why); its own folder is on the
# include path so that the copy's relative includes still find SDL's headers.
set(GLASS_SDL_PATCH ${CMAKE_CURRENT_LIST_DIR}/patches/SDL-1.2.15-alt-f4.patch)
set(GLASS_SDL_PATCHED ${CMAKE_BINARY_DIR}/third_party/SDL/SDL_dibevents.c)
find_program(GLASS_PATCH_PROGRAM patch REQUIRED)
add_custom_command(OUTPUT ${GLASS_SDL_PATCHED}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/third_party/SDL
  COMMAND ${GLASS_PATCH_PROGRAM} --quiet --output=${GLASS_SDL_PATCHED}
          ${GLASS_SDL_DIR}/src/video/windib/SDL_dibevents.c ${GLASS_SDL_PATCH}
  DEPENDS ${GLASS_SDL_DIR}/src/video/windib/SDL_dibevents.c ${GLASS_SDL_PATCH}
  COMMENT "Patching SDL's SDL_dibevents.c")

add_library(glass_sdl STATIC ${sdl_sources} ${GLASS_SDL_PATCHED})
target_include_directories(glass_sdl PUBLIC ${GLASS_SDL_INCLUDE_DIR} ${GLASS_SDL_INCLUDE_DIR}/SDL
  PRIVATE ${GLASS_SDL_DIR}/src/video/windib)
target_link_libraries(glass_sdl PUBLIC winmm gdi32 user32 kernel32)
# SDL 1.2's own code is compiled as it stands, warnings and all.
target_compile_options(glass_sdl PRIVATE -w)

add_library(glass_sdl_main STATIC ${GLASS_SDL_DIR}/src/main/win32/SDL_win32_main.c)
target_link_libraries(glass_sdl_main PUBLIC glass_sdl)
target_compile_options(glass_sdl_main PRIVATE -w)
