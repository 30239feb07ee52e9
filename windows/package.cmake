# The Windows zip: build-windows/glass_scroller-windows-x64.zip, made by the
# target windows_zip (bash scripts/run-windows.sh builds it). It holds one
# folder, glass_scroller-windows-x64/, with the two shows and the two captures (stripped),
# res/, the two window starters, README.txt and the licences.
set(GLASS_ZIP_NAME glass_scroller-windows-x64)
set(GLASS_ZIP ${CMAKE_BINARY_DIR}/${GLASS_ZIP_NAME}.zip)
set(GLASS_ZIP_PROGRAMS glass_scroller_en glass_scroller_tr glass_capture_en glass_capture_tr)
# The zip's licences are written from licences/: repacked when they change.
file(GLOB GLASS_NOTICE_DEPENDS ${PROJECT_SOURCE_DIR}/licences/* ${PROJECT_SOURCE_DIR}/LICENSE
     ${PROJECT_SOURCE_DIR}/VERSION)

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
    -P ${CMAKE_CURRENT_LIST_DIR}/pack.cmake
  DEPENDS ${GLASS_ZIP_PROGRAMS} resources ${CMAKE_CURRENT_LIST_DIR}/pack.cmake
    ${CMAKE_CURRENT_LIST_DIR}/README.txt ${GLASS_NOTICE_DEPENDS}
  COMMENT "Packing ${GLASS_ZIP_NAME}.zip"
  VERBATIM)
add_custom_target(windows_zip DEPENDS ${GLASS_ZIP})
