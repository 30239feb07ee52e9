# One folder of the page, as it is published: the page's own files, the
# program, and the data files gzip'ed, with edition.js naming the edition
# and the size of every file the page fetches (its progress counts them).
#
#   cmake -DSITE=dir -DPROGRAM=dir -DNATIVE=dir -DPAGE=dir -DPREVIEW=png -DGZIP=gzip
#         -DEDITION=en "-DEDITION_NAME=English edition" -P assemble_site.cmake
file(REMOVE_RECURSE ${SITE})
file(MAKE_DIRECTORY ${SITE}/res)
file(COPY ${PAGE}/index.html ${PAGE}/show.js ${PAGE}/screen.js ${PAGE}/show.css ${PROGRAM}/glass_show.js
     DESTINATION ${SITE})
# The picture that chats show beside a shared link.
file(COPY ${PREVIEW} DESTINATION ${SITE})

function(pack from to)
  execute_process(COMMAND ${GZIP} -9 -n -c ${from} OUTPUT_FILE ${SITE}/${to} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${from}")
  endif()
endfunction()
pack(${PROGRAM}/glass_show.wasm glass_show.wasm.gz)
foreach(name glass.dat glass2.dat glass3.dat zak.dat)
  pack(${NATIVE}/res/${name} res/${name}.gz)
endforeach()
pack(${NATIVE}/web-res/texts_${EDITION}.dat res/texts.dat.gz)

set(sizes "")
foreach(name glass_show.js glass_show.wasm.gz res/glass.dat.gz res/glass2.dat.gz res/glass3.dat.gz res/zak.dat.gz
             res/texts.dat.gz)
  file(SIZE ${SITE}/${name} size)
  string(APPEND sizes "    \"${name}\": ${size},\n")
endforeach()
# LICENSES.txt beside index.html, the licence texts in licences/: what the
# page's program is compiled from, from the one list of every download.
execute_process(COMMAND ${CMAKE_COMMAND} -DKIND=web -DOUT=${SITE} -DTEXTS=licences
  -P ${CMAKE_CURRENT_LIST_DIR}/../licences/notices.cmake COMMAND_ERROR_IS_FATAL ANY)

file(WRITE ${SITE}/edition.js "window.glassEdition = {\n  code: \"${EDITION}\",\n  name: \"${EDITION_NAME}\",\n"
                              "  files: {\n${sizes}  },\n};\n")
