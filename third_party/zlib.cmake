# zlib 1.2.13 as a static library for Windows (libpng's compression).
#
#   include(third_party/zlib.cmake)   -> glass_zlib
include_guard(GLOBAL)

set(dir ${CMAKE_CURRENT_LIST_DIR}/zlib-1.2.13)
add_library(glass_zlib STATIC
  ${dir}/adler32.c ${dir}/compress.c ${dir}/crc32.c ${dir}/deflate.c ${dir}/infback.c ${dir}/inffast.c
  ${dir}/inflate.c ${dir}/inftrees.c ${dir}/trees.c ${dir}/uncompr.c ${dir}/zutil.c)
target_include_directories(glass_zlib PUBLIC ${dir})
target_compile_options(glass_zlib PRIVATE -w)
