# soxr 0.1.3 as a static library, for the capture on every system: the plain
# single-precision C resampler (no SIMD, no OpenMP), which serves the quality
# the capture asks for (SOXR_HQ) when it resamples the sound, as for
# --video's 48000 Hz. The configuration is soxr-config/soxr-config.h.
#
# Compiled so that the same sound comes out everywhere, whatever the compiler
# or the processor: no code chosen at run time by the processor's features,
# no fused multiply-adds (-ffp-contract=off: a fused one rounds once where
# the plain C rounds twice), no -ffast-math reordering, and the same
# optimisation on every system.
#
#   include(third_party/soxr.cmake)   -> glass_soxr
include_guard(GLOBAL)
enable_language(C)

set(dir ${CMAKE_CURRENT_LIST_DIR}/soxr-0.1.3/src)
add_library(glass_soxr STATIC
  ${dir}/soxr.c ${dir}/data-io.c ${dir}/dbesi0.c ${dir}/filter.c ${dir}/fft4g64.c ${dir}/cr.c
  ${dir}/cr32.c ${dir}/fft4g32.c ${CMAKE_CURRENT_LIST_DIR}/soxr-config/soxr-math.c)
target_include_directories(glass_soxr PUBLIC ${dir} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/soxr-config)
target_compile_definitions(glass_soxr PRIVATE SOXR_LIB)
target_compile_options(glass_soxr PRIVATE -w -O2 -ffp-contract=off -fno-fast-math
  -include ${CMAKE_CURRENT_LIST_DIR}/soxr-config/soxr-math.h)
if(NOT WIN32)
  target_link_libraries(glass_soxr PRIVATE m)
endif()
