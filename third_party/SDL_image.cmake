# SDL_image 1.2.12 as a static library for Windows: BMP only, through its own
# reader (IMG_bmp.c, which also reads ICO and CUR). Every other format's file compiles to the library's own
# "not supported" stubs, which IMG.c's table of formats refers to.
#
#   include(third_party/SDL_image.cmake)   (after SDL.cmake) -> glass_sdl_image
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/SDL.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/patched_copy.cmake)

# From a copy that refuses pictures of no size and icons with more colours
# than their palette holds (patches/SDL_image-1.2.12-bmp-ico-limits.patch).
glass_patched_copy(SDL_image ${CMAKE_CURRENT_LIST_DIR}/SDL_image-1.2.12 dir
  ${CMAKE_CURRENT_LIST_DIR}/patches/SDL_image-1.2.12-bmp-ico-limits.patch)
file(GLOB sdl_image_sources ${dir}/IMG*.c)
add_library(glass_sdl_image STATIC ${sdl_image_sources})
target_compile_definitions(glass_sdl_image PRIVATE LOAD_BMP)
target_link_libraries(glass_sdl_image PUBLIC glass_sdl)
target_compile_options(glass_sdl_image PRIVATE -w)
glass_sdl_headers(${dir}/SDL_image.h)
