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
# The program without vector instructions, for browsers that lack them (the
# shown page's folders only); its JavaScript is the vector program's word for
# word but the name of its own file, which the page never uses (it compiles
# the program it fetched itself and hands it over).
set(programs glass_show.wasm.gz)
if(EXISTS ${PROGRAM}/glass_show_plain.wasm)
  file(READ ${PROGRAM}/glass_show.js vector_glue)
  file(READ ${PROGRAM}/glass_show_plain.js plain_glue)
  string(REPLACE "glass_show_plain.wasm" "glass_show.wasm" plain_glue "${plain_glue}")
  if(NOT vector_glue STREQUAL plain_glue)
    message(FATAL_ERROR "glass_show.js and glass_show_plain.js differ: the page loads one for both programs")
  endif()
  pack(${PROGRAM}/glass_show_plain.wasm glass_show_plain.wasm.gz)
  list(APPEND programs glass_show_plain.wasm.gz)
endif()
foreach(name glass.dat glass2.dat glass3.dat zak.dat)
  pack(${NATIVE}/res/${name} res/${name}.gz)
endforeach()
pack(${NATIVE}/web-res/texts_${EDITION}.dat res/texts.dat.gz)

set(sizes "")
foreach(name glass_show.js ${programs} res/glass.dat.gz res/glass2.dat.gz res/glass3.dat.gz res/zak.dat.gz
             res/texts.dat.gz)
  file(SIZE ${SITE}/${name} size)
  string(APPEND sizes "    \"${name}\": ${size},\n")
endforeach()
file(WRITE ${SITE}/edition.js "window.glassEdition = {\n  code: \"${EDITION}\",\n  name: \"${EDITION_NAME}\",\n"
                              "  files: {\n${sizes}  },\n};\n")
