# How the programs of the Windows build start (included by libraries.cmake).
#
# The shows are window programs (no console opens beside them) with an entry
# of their own, show_main.cpp: the command line split into UTF-8 arguments,
# standard output and error into stdout.txt and stderr.txt beside the
# program, a failed start shown in a message box too; and silent_sound.cpp
# in front of the mixer's Mix_OpenAudio, so that a machine without a sound
# device plays the show silently.
add_library(glass_show_main OBJECT ${CMAKE_CURRENT_LIST_DIR}/show_main.cpp ${CMAKE_CURRENT_LIST_DIR}/command_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/silent_sound.cpp)
target_link_libraries(glass_show_main PRIVATE toolkit)
function(glass_windows_shown_program target)
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:glass_show_main>)
  target_link_options(${target} PRIVATE -mwindows -Wl,--wrap=Mix_OpenAudio)
endfunction()

# Console programs (the capture, the build's tools, the tests) keep the real
# standard output and error: a plain main that calls the program's SDL_main.
add_library(glass_console_main OBJECT ${CMAKE_CURRENT_LIST_DIR}/console_main.c)
target_link_libraries(glass_console_main PRIVATE PkgConfig::SDL)
function(glass_windows_console_program target)
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:glass_console_main>)
endfunction()
