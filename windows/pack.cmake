# Run by the windows_zip target (package.cmake) with cmake -P: lays out the
# zip's folder under BUILD_DIR/NAME/ and packs it into BUILD_DIR/NAME.zip.
cmake_minimum_required(VERSION 3.16)
set(stage ${BUILD_DIR}/${NAME})
string(REPLACE "|" ";" PROGRAMS "${PROGRAMS}")
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage}/res ${stage}/licences)

# The programs without their symbols, and a check that every DLL they import
# comes with Windows (nothing else is shipped beside them) and that they
# export nothing: they are programs, not libraries.
set(windows_dlls advapi32.dll gdi32.dll kernel32.dll msvcrt.dll user32.dll winmm.dll ole32.dll shell32.dll)
foreach(program ${PROGRAMS})
  get_filename_component(name ${program} NAME)
  # strip writes the time into the PE header again unless SOURCE_DATE_EPOCH
  # says which; 0, as the linker left it.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${STRIP} -o ${stage}/${name} ${program}
    COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${OBJDUMP} -p ${stage}/${name} OUTPUT_VARIABLE imports COMMAND_ERROR_IS_FATAL ANY)
  if(imports MATCHES "There is an export table")
    message(FATAL_ERROR "${name} has an export table: something in it is marked __declspec(dllexport)")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]+" dlls "${imports}")
  foreach(dll ${dlls})
    string(REPLACE "DLL Name: " "" dll "${dll}")
    string(TOLOWER "${dll}" dll)
    if(NOT dll IN_LIST windows_dlls)
      message(FATAL_ERROR "${name} imports ${dll}, which is not part of Windows and not in the zip")
    endif()
  endforeach()
endforeach()

file(GLOB data ${BUILD_DIR}/res/*)
file(COPY ${data} DESTINATION ${stage}/res)

# Text files for Windows users end their lines with CR LF, as Notepad expects.
function(copy_with_crlf from to)
  file(READ ${from} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${to} "${text}")
endfunction()
copy_with_crlf(${SOURCE_DIR}/windows/README.txt ${stage}/README.txt)
foreach(edition en tr)
  file(WRITE ${stage}/glass_scroller_${edition}_window.bat
    "@echo off\r\nrem The show in an 800 x 600 window; it reads res\\ from this folder.\r\ncd /d \"%~dp0\"\r\nstart \"\" glass_scroller_${edition}.exe w\r\n")
endforeach()

# licences/LICENSES.txt and the licence texts, from the one list of what
# every download is made of, once that list is seen to name exactly what the
# programs link.
execute_process(COMMAND ${CMAKE_COMMAND} -DKIND=windows "-DTRACES=${TRACES}"
  -P ${SOURCE_DIR}/licences/check_links.cmake COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -DKIND=windows -DOUT=${stage}/licences
  -P ${SOURCE_DIR}/licences/notices.cmake COMMAND_ERROR_IS_FATAL ANY)

# The same files give the same zip, wherever and whenever it is made: its
# entries in one order (sorted bytewise), every file and folder with the same
# time (SOURCE_DATE_EPOCH, or else the last commit's, or else 1980, the
# earliest a zip can hold; zip stores local time, so it is told UTC) and the
# same permissions, and none of the extra fields (owner, exact times) that
# zip -X leaves out.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(epoch STREQUAL "")
  execute_process(COMMAND git -C ${SOURCE_DIR} log -1 --format=%ct
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_failed)
  if(git_failed OR NOT epoch MATCHES "^[0-9]+$" OR epoch LESS 315532800)
    set(epoch 315532800)
  endif()
endif()
foreach(step "-type;d;-exec;chmod;755;{};+" "-type;f;-exec;chmod;644;{};+" "-exec;touch;-h;-d;@${epoch};{};+")
  execute_process(COMMAND find ${NAME} ${step} WORKING_DIRECTORY ${BUILD_DIR} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(REMOVE ${BUILD_DIR}/${NAME}.zip)
execute_process(COMMAND find ${NAME}
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C sort
  COMMAND ${CMAKE_COMMAND} -E env TZ=UTC zip -q -X -@ ${NAME}.zip
  WORKING_DIRECTORY ${BUILD_DIR} COMMAND_ERROR_IS_FATAL ANY)
file(SIZE ${BUILD_DIR}/${NAME}.zip bytes)
message(STATUS "${BUILD_DIR}/${NAME}.zip: ${bytes} bytes")
