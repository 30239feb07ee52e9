# The libraries of the Windows build, compiled from third_party/ into the
# build folder and linked statically, under the names the rest of the
# project uses for the system's libraries on Linux (PkgConfig::SDL, and
# PkgConfig::PNG and PkgConfig::SOXR for the capture).
enable_language(C)
# No folder's path in the programs (__FILE__ in the libraries' messages): the
# zip built from the same commit anywhere is the same bytes. The build folder
# is inside the tree, so it is mapped after it (the last match wins).
add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>"
                    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=build>")
# Nor the time of the link in the programs' headers.
add_link_options(-Wl,--no-insert-timestamp)
include(${PROJECT_SOURCE_DIR}/third_party/libraries.cmake)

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

# The entry shim is compiled for size, as the libraries are.
target_compile_options(glass_sdl_main PRIVATE -Os)
