# The libraries of the Windows build, compiled from third_party/ into the
# build folder and linked statically, under the names the rest of the
# project uses for the system's libraries on Linux (PkgConfig::SDL, and
# PkgConfig::PNG for the capture; soxr is compiled on every system).
enable_language(C)

# Nothing in the programs is there for another program to call: SDL's headers
# mark every function __declspec(dllexport) unless DECLSPEC is already set,
# which gave each exe an export table of the libraries' functions.
add_compile_definitions(DECLSPEC=)
# No folder's path in the programs (__FILE__ in the libraries' messages): the
# zip built from the same commit anywhere is the same bytes. The build folder
# is inside the tree, so it is mapped after it (the last match wins).
add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>"
                    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=build>")
# Nor the time of the link in the programs' headers.
add_link_options(-Wl,--no-insert-timestamp)
include(${PROJECT_SOURCE_DIR}/third_party/libraries.cmake)

# How the shows and the console programs start: entry.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/entry.cmake)

# Every program's resources: the glass-pane icon (drawn at build time by
# tools/make_icon.cpp, run through Wine like the other tools), the manifest
# (glass_scroller.manifest: UTF-8 code page, DPI awareness, the systems it
# knows) and the version information from VERSION, through program.rc.in.
# windres is run directly rather than as a CMake language, so that none of
# the compilers' options reach it.
add_executable(make_icon ${PROJECT_SOURCE_DIR}/tools/make_icon.cpp)
set(GLASS_ICON_FILE ${CMAKE_BINARY_DIR}/windows/glass-scroller.ico)
add_custom_command(OUTPUT ${GLASS_ICON_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/windows
  COMMAND make_icon ${GLASS_ICON_FILE}
  DEPENDS make_icon
  COMMENT "Drawing windows/glass-scroller.ico")
add_custom_target(windows_icon DEPENDS ${GLASS_ICON_FILE})
set(GLASS_MANIFEST_FILE ${CMAKE_CURRENT_LIST_DIR}/glass_scroller.manifest)
set(GLASS_RC_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/program.rc.in)
set(GLASS_VERSION_COMMAS ${PROJECT_VERSION_MAJOR})
foreach(part MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    string(APPEND GLASS_VERSION_COMMAS ",0")
  else()
    string(APPEND GLASS_VERSION_COMMAS ",${PROJECT_VERSION_${part}}")
  endif()
endforeach()

function(glass_windows_resources target description)
  set(GLASS_RC_NAME ${target})
  set(GLASS_RC_DESCRIPTION ${description})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  set(object ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc.obj)
  configure_file(${GLASS_RC_TEMPLATE} ${rc} @ONLY)
  add_custom_command(OUTPUT ${object}
    COMMAND ${CMAKE_RC_COMPILER} --input-format=rc --output-format=coff -c 65001 ${rc} ${object}
    DEPENDS ${rc} ${GLASS_ICON_FILE} ${GLASS_MANIFEST_FILE}
    COMMENT "Compiling the resources of ${target}")
  target_sources(${target} PRIVATE ${object})
  add_dependencies(${target} windows_icon)
endfunction()
