# The Windows zip: build-windows/glass_scroller-windows-x64.zip, made by the
# target windows_zip (bash scripts/run-windows.sh builds it). It holds one
# folder, glass_scroller-windows-x64/, with the two programs (stripped),
# res/, the two window starters, README.txt and the licences.
set(GLASS_ZIP_NAME glass_scroller-windows-x64)
set(GLASS_ZIP ${CMAKE_BINARY_DIR}/${GLASS_ZIP_NAME}.zip)
set(GLASS_ZIP_PROGRAMS glass_scroller_en glass_scroller_tr)
set(GLASS_ZIP_FONT_COPYRIGHT /usr/share/doc/fonts-liberation/copyright CACHE FILEPATH
    "The font's copyright and licence, shipped beside it")
set(GLASS_ZIP_RUNTIME_COPYRIGHT /usr/share/doc/mingw-w64-x86-64-dev/copyright CACHE FILEPATH
    "The copyright and licences of the mingw-w64 runtime linked into the programs")
set(GLASS_ZIP_GCC_COPYRIGHT /usr/share/doc/gcc-mingw-w64-base/copyright CACHE FILEPATH
    "The copyright and licences of GCC's runtime libraries linked into the programs")

# Joined with | for the command line: a ; would split the argument.
set(program_files)
foreach(program ${GLASS_ZIP_PROGRAMS})
  list(APPEND program_files $<TARGET_FILE:${program}>)
endforeach()
list(JOIN program_files "|" program_files)
add_custom_command(OUTPUT ${GLASS_ZIP}
  COMMAND ${CMAKE_COMMAND}
    -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DNAME=${GLASS_ZIP_NAME}
    "-DPROGRAMS=${program_files}" -DSTRIP=${CMAKE_STRIP} -DOBJDUMP=${CMAKE_OBJDUMP}
    -DFONT_COPYRIGHT=${GLASS_ZIP_FONT_COPYRIGHT} -DRUNTIME_COPYRIGHT=${GLASS_ZIP_RUNTIME_COPYRIGHT}
    -DGCC_COPYRIGHT=${GLASS_ZIP_GCC_COPYRIGHT}
    -P ${CMAKE_CURRENT_LIST_DIR}/pack.cmake
  DEPENDS ${GLASS_ZIP_PROGRAMS} resources ${CMAKE_CURRENT_LIST_DIR}/pack.cmake
    ${CMAKE_CURRENT_LIST_DIR}/README.txt ${CMAKE_CURRENT_LIST_DIR}/LICENSES.txt
  COMMENT "Packing ${GLASS_ZIP_NAME}.zip"
  VERBATIM)
add_custom_target(windows_zip DEPENDS ${GLASS_ZIP})
