# The Linux build for the downloads (cmake -DGLASS_VENDORED=ON): every
# library from third_party/, linked statically, as on Windows, and the C++
# and GCC runtimes too, so that the programs need only the C library (libc,
# libm, libdl, libpthread); SDL opens libX11, libXext, libpulse-simple and
# libasound itself when it finds them. The programs are stripped, and no
# folder of the machine that built them is written into them.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
add_link_options(-static-libstdc++ -static-libgcc -s)

include(${PROJECT_SOURCE_DIR}/third_party/libraries.cmake)
