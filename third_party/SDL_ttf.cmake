# SDL_ttf 2.0.11 as a static library for Windows, over FreeType.
#
#   include(third_party/SDL_ttf.cmake)   (after SDL.cmake) -> glass_sdl_ttf
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/SDL.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/freetype.cmake)

set(dir ${CMAKE_CURRENT_LIST_DIR}/SDL_ttf-2.0.11)
add_library(glass_sdl_ttf STATIC ${dir}/SDL_ttf.c)
target_link_libraries(glass_sdl_ttf PUBLIC glass_sdl PRIVATE glass_freetype)
target_compile_options(glass_sdl_ttf PRIVATE -w)
glass_sdl_headers(${dir}/SDL_ttf.h)
