# libpng 1.6.39 as a static library for Windows, with the release's own
# prebuilt configuration (scripts/pnglibconf.h.prebuilt, copied to
# pnglibconf.h in the build folder) and no processor-specific code. Compiled
# from a copy with Debian 12's security fixes (patches/libpng-1.6.39-CVE-*).
#
#   include(third_party/libpng.cmake)   -> glass_png
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/zlib.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/patched_copy.cmake)

file(GLOB png_patches ${CMAKE_CURRENT_LIST_DIR}/patches/libpng-1.6.39-CVE-*.patch)
list(SORT png_patches)
glass_patched_copy(libpng ${CMAKE_CURRENT_LIST_DIR}/libpng-1.6.39 dir ${png_patches})
set(png_config_dir ${CMAKE_BINARY_DIR}/third_party/libpng)
configure_file(${dir}/scripts/pnglibconf.h.prebuilt ${png_config_dir}/pnglibconf.h COPYONLY)
add_library(glass_png STATIC
  ${dir}/png.c ${dir}/pngerror.c ${dir}/pngget.c ${dir}/pngmem.c ${dir}/pngpread.c ${dir}/pngread.c
  ${dir}/pngrio.c ${dir}/pngrtran.c ${dir}/pngrutil.c ${dir}/pngset.c ${dir}/pngtrans.c ${dir}/pngwio.c
  ${dir}/pngwrite.c ${dir}/pngwtran.c ${dir}/pngwutil.c)
target_include_directories(glass_png PUBLIC ${dir} ${png_config_dir})
target_compile_definitions(glass_png PRIVATE PNG_ARM_NEON_OPT=0 PNG_INTEL_SSE_OPT=0 PNG_POWERPC_VSX_OPT=0
  PNG_MIPS_MSA_OPT=0)
target_link_libraries(glass_png PUBLIC glass_zlib)
target_compile_options(glass_png PRIVATE -w)
