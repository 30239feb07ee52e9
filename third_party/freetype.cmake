# FreeType 2.12.1 as a static library for Windows: TrueType outlines with
# their bytecode hinting, drawn by the monochrome rasterizer, which is all
# that SDL_ttf's solid text asks of it. The module list is ours
# (freetype-config/glass_ftmodule.h); the options are FreeType's defaults,
# whose gzip support (for compressed tables) uses the build's zlib. Compiled
# from a copy with Debian 12's security fixes (patches/freetype-2.12.1-*).
#
#   include(third_party/freetype.cmake)   -> glass_freetype
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/zlib.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/patched_copy.cmake)

file(GLOB freetype_patches ${CMAKE_CURRENT_LIST_DIR}/patches/freetype-2.12.1-*.patch)
list(SORT freetype_patches)
glass_patched_copy(freetype ${CMAKE_CURRENT_LIST_DIR}/freetype-2.12.1 dir ${freetype_patches})
add_library(glass_freetype STATIC
  ${dir}/src/base/ftbase.c ${dir}/src/base/ftinit.c ${dir}/src/base/ftsystem.c ${dir}/src/base/ftdebug.c
  ${dir}/src/base/ftbitmap.c ${dir}/src/base/ftglyph.c ${dir}/src/base/ftstroke.c ${dir}/src/base/ftbbox.c
  ${dir}/src/truetype/truetype.c ${dir}/src/sfnt/sfnt.c ${dir}/src/raster/raster.c
  ${dir}/src/gzip/ftgzip.c)
target_include_directories(glass_freetype PUBLIC ${dir}/include PRIVATE ${CMAKE_CURRENT_LIST_DIR}/freetype-config)
target_compile_definitions(glass_freetype PRIVATE FT2_BUILD_LIBRARY "FT_CONFIG_MODULES_H=<glass_ftmodule.h>"
  FT_CONFIG_OPTION_SYSTEM_ZLIB)
target_link_libraries(glass_freetype PRIVATE glass_zlib)
target_compile_options(glass_freetype PRIVATE -w)
