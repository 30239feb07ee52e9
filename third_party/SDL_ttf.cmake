# SDL_ttf 2.0.11 as a static library for Windows, over FreeType.
#
#   include(third_party/SDL_ttf.cmake)   (after SDL.cmake) -> glass_sdl_ttf
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/SDL.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/freetype.cmake)

include(${CMAKE_CURRENT_LIST_DIR}/patched_copy.cmake)

# From a copy that draws no glyph left of the text's start
# (patches/SDL_ttf-2.0.11-glyph-left-of-start.patch).
glass_patched_copy(SDL_ttf ${CMAKE_CURRENT_LIST_DIR}/SDL_ttf-2.0.11 dir
  ${CMAKE_CURRENT_LIST_DIR}/patches/SDL_ttf-2.0.11-glyph-left-of-start.patch)
add_library(glass_sdl_ttf STATIC ${dir}/SDL_ttf.c)
target_link_libraries(glass_sdl_ttf PUBLIC glass_sdl PRIVATE glass_freetype)
target_compile_options(glass_sdl_ttf PRIVATE -w)
glass_sdl_headers(${dir}/SDL_ttf.h)
