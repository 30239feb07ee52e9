# SDL_mixer 1.2.12 as a static library for the builds that cannot use the
# system's (Windows, the web page): sound samples (WAV, AIFF, VOC) and
# music from tracker modules through libmikmod, linked in, not loaded at
# run time. No Ogg, FLAC, MP3, MIDI or external music command.
#
#   include(third_party/SDL_mixer.cmake)
#   glass_add_sdl_mixer(<sdl target>)   ->  target glass_sdl_mixer
# <sdl target> is the build's SDL 1.2 library, whose include directories
# hold SDL.h and its SDL_config.h.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/libmikmod.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/patched_copy.cmake)

# Compiled from a copy with Debian's fix of a double free on a WAV file that
# fails to load, and ours that closes a music file of a kind it cannot play
# (patches/SDL_mixer-1.2.12-*.patch).
glass_patched_copy(SDL_mixer ${CMAKE_CURRENT_LIST_DIR}/SDL_mixer-1.2.12 GLASS_SDL_MIXER_DIR
  ${CMAKE_CURRENT_LIST_DIR}/patches/SDL_mixer-1.2.12-wav-double-free.patch
  ${CMAKE_CURRENT_LIST_DIR}/patches/SDL_mixer-1.2.12-refused-music-closed.patch)

function(glass_add_sdl_mixer sdl_target)
  set(dir ${GLASS_SDL_MIXER_DIR})
  add_library(glass_sdl_mixer STATIC
    ${dir}/mixer.c ${dir}/music.c ${dir}/music_mod.c ${dir}/dynamic_mod.c ${dir}/wavestream.c
    ${dir}/load_aiff.c ${dir}/load_voc.c
    ${dir}/effect_position.c ${dir}/effect_stereoreverse.c ${dir}/effects_internal.c)
  target_include_directories(glass_sdl_mixer PUBLIC ${dir})
  target_compile_definitions(glass_sdl_mixer PRIVATE WAV_MUSIC MOD_MUSIC)
  target_link_libraries(glass_sdl_mixer PUBLIC ${sdl_target} glass_mikmod)
  if(CMAKE_C_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(glass_sdl_mixer PRIVATE -w)
  endif()
endfunction()
