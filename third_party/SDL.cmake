# SDL 1.2.15 as a static library, for Windows and for the Linux build against
# the vendored libraries (cmake -DGLASS_VENDORED=ON). On Windows its entry
# shim is a library of its own (SDL_win32_main.c: it splits the command line,
# sends standard output and standard error to stdout.txt and stderr.txt beside
# the program, calls main and exits with its value). The configurations are
# SDL-windows-config/SDL_config.h and SDL-linux-config/SDL_config.h. On Linux
# the X11 driver is compiled from a patched copy in the build folder
# (patches/, and the README in SDL-1.2.15/, say why).
#
#   include(third_party/SDL.cmake)
#   -> glass_sdl (the library), glass_sdl_main (the entry shim, Windows only),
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
if(WIN32)
  glass_sdl_headers(${sdl_headers} ${CMAKE_CURRENT_LIST_DIR}/SDL-windows-config/SDL_config.h)
else()
  glass_sdl_headers(${sdl_headers} ${CMAKE_CURRENT_LIST_DIR}/SDL-linux-config/SDL_config.h)
endif()

set(sdl_sources
  SDL.c SDL_error.c SDL_fatal.c
  audio/SDL_audio.c audio/SDL_audiocvt.c audio/SDL_mixer.c audio/SDL_wave.c audio/dummy/SDL_dummyaudio.c
  audio/disk/SDL_diskaudio.c
  cdrom/SDL_cdrom.c cdrom/dummy/SDL_syscdrom.c
  cpuinfo/SDL_cpuinfo.c
  events/SDL_active.c events/SDL_events.c events/SDL_expose.c events/SDL_keyboard.c events/SDL_mouse.c
  events/SDL_quit.c events/SDL_resize.c
  file/SDL_rwops.c
  joystick/SDL_joystick.c
  stdlib/SDL_getenv.c stdlib/SDL_iconv.c stdlib/SDL_malloc.c stdlib/SDL_qsort.c stdlib/SDL_stdlib.c
  stdlib/SDL_string.c
  thread/SDL_thread.c
  timer/SDL_timer.c
  video/SDL_RLEaccel.c video/SDL_blit.c video/SDL_blit_0.c video/SDL_blit_1.c video/SDL_blit_A.c
  video/SDL_blit_N.c video/SDL_bmp.c video/SDL_cursor.c video/SDL_gamma.c video/SDL_pixels.c
  video/SDL_stretch.c video/SDL_surface.c video/SDL_video.c video/SDL_yuv.c video/SDL_yuv_sw.c
  video/dummy/SDL_nullevents.c video/dummy/SDL_nullmouse.c video/dummy/SDL_nullvideo.c)
if(WIN32)
  list(APPEND sdl_sources
    audio/windib/SDL_dibaudio.c audio/windx5/SDL_dx5audio.c
    joystick/win32/SDL_mmjoystick.c
    loadso/win32/SDL_sysloadso.c
    thread/generic/SDL_syscond.c thread/win32/SDL_sysmutex.c thread/win32/SDL_syssem.c
    thread/win32/SDL_systhread.c
    timer/win32/SDL_systimer.c
    video/wincommon/SDL_sysevents.c video/wincommon/SDL_sysmouse.c video/wincommon/SDL_syswm.c
    video/wincommon/SDL_wingl.c video/windib/SDL_dibvideo.c)
else()
  list(APPEND sdl_sources
    audio/SDL_audiodev.c audio/alsa/SDL_alsa_audio.c audio/dma/SDL_dmaaudio.c audio/dsp/SDL_dspaudio.c
    audio/pulse/SDL_pulseaudio.c
    joystick/linux/SDL_sysjoystick.c
    loadso/dlopen/SDL_sysloadso.c
    thread/pthread/SDL_syscond.c thread/pthread/SDL_sysmutex.c thread/pthread/SDL_syssem.c
    thread/pthread/SDL_systhread.c
    timer/unix/SDL_systimer.c)
endif()
list(TRANSFORM sdl_sources PREPEND ${GLASS_SDL_DIR}/src/)

# The GDI driver's events are compiled from a patched copy in the build
# folder (patches/SDL-1.2.15-alt-f4.patch says why); its own folder is on the
# include path so that the copy's relative includes still find SDL's headers.
find_program(GLASS_PATCH_PROGRAM patch REQUIRED)
if(WIN32)
  set(GLASS_SDL_PATCH ${CMAKE_CURRENT_LIST_DIR}/patches/SDL-1.2.15-alt-f4.patch)
  set(GLASS_SDL_PATCHED ${CMAKE_BINARY_DIR}/third_party/SDL/SDL_dibevents.c)
  add_custom_command(OUTPUT ${GLASS_SDL_PATCHED}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/third_party/SDL
    COMMAND ${GLASS_PATCH_PROGRAM} --quiet --output=${GLASS_SDL_PATCHED}
            ${GLASS_SDL_DIR}/src/video/windib/SDL_dibevents.c ${GLASS_SDL_PATCH}
    DEPENDS ${GLASS_SDL_DIR}/src/video/windib/SDL_dibevents.c ${GLASS_SDL_PATCH}
    COMMENT "Patching SDL's SDL_dibevents.c")
  list(APPEND sdl_sources ${GLASS_SDL_PATCHED})
endif()

# The X11 driver, from a copy of its folder in which SDL_x11sym.h is patched:
# its files include it by a quoted name, which finds the header beside them.
if(NOT WIN32)
  set(x11_dir ${GLASS_SDL_DIR}/src/video/x11)
  set(x11_copy ${CMAKE_BINARY_DIR}/third_party/SDL-x11)
  set(x11_patch ${CMAKE_CURRENT_LIST_DIR}/patches/SDL-1.2.15-x11sym-xdata32-const.patch)
  file(GLOB x11_files RELATIVE ${x11_dir} ${x11_dir}/*.c ${x11_dir}/*.h)
  list(TRANSFORM x11_files PREPEND ${x11_copy}/ OUTPUT_VARIABLE x11_copied)
  list(TRANSFORM x11_files PREPEND ${x11_dir}/ OUTPUT_VARIABLE x11_originals)
  add_custom_command(OUTPUT ${x11_copied}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${x11_copy}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${x11_dir} ${x11_copy}
    COMMAND ${GLASS_PATCH_PROGRAM} --quiet -p4 -d ${x11_copy} -i ${x11_patch}
    DEPENDS ${x11_patch} ${x11_originals}
    COMMENT "Patching SDL's X11 driver")
  list(FILTER x11_copied INCLUDE REGEX "\\.c$")
  list(APPEND sdl_sources ${x11_copied})
endif()

add_library(glass_sdl STATIC ${sdl_sources})
target_include_directories(glass_sdl PUBLIC ${GLASS_SDL_INCLUDE_DIR} ${GLASS_SDL_INCLUDE_DIR}/SDL)
if(WIN32)
  target_include_directories(glass_sdl PRIVATE ${GLASS_SDL_DIR}/src/video/windib)
  target_link_libraries(glass_sdl PUBLIC winmm gdi32 user32 kernel32)
else()
  # The copied driver's "../SDL_sysvideo.h" and "../../events/..." are found
  # from its own folder in the tree. X11's headers, the only ones taken from
  # the system, come from /usr/include; the libraries are opened at run time.
  target_include_directories(glass_sdl PRIVATE ${x11_dir})
  find_package(Threads REQUIRED)
  target_link_libraries(glass_sdl PUBLIC ${CMAKE_DL_LIBS} Threads::Threads m)
endif()
# SDL 1.2's own code is compiled as it stands, warnings and all.
target_compile_options(glass_sdl PRIVATE -w)

if(WIN32)
  add_library(glass_sdl_main STATIC ${GLASS_SDL_DIR}/src/main/win32/SDL_win32_main.c)
  target_link_libraries(glass_sdl_main PUBLIC glass_sdl)
  target_compile_options(glass_sdl_main PRIVATE -w)
endif()
