# soxr 0.1.3 as a static library for Windows: the plain single-precision C
# resampler (no SIMD, no OpenMP), which serves the quality the capture asks
# for (SOXR_HQ) when it resamples the sound, as for --video's 48000 Hz. The configuration is
# soxr-config/soxr-config.h.
#
#   include(third_party/soxr.cmake)   -> glass_soxr
include_guard(GLOBAL)

set(dir ${CMAKE_CURRENT_LIST_DIR}/soxr-0.1.3/src)
add_library(glass_soxr STATIC
  ${dir}/soxr.c ${dir}/data-io.c ${dir}/dbesi0.c ${dir}/filter.c ${dir}/fft4g64.c ${dir}/cr.c
  ${dir}/cr32.c ${dir}/fft4g32.c)
target_include_directories(glass_soxr PUBLIC ${dir} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/soxr-config)
target_compile_definitions(glass_soxr PRIVATE SOXR_LIB)
target_compile_options(glass_soxr PRIVATE -w)
