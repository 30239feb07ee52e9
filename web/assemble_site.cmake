# One folder of the page, as it is published: index.html with its style, the
# edition and its first script inside it, and everything else it loads
# gzip'ed, which the page unpacks itself (DecompressionStream): page.js.gz
# (screen.js and show.js), the program's loader and the program, and the data
# files. The edition names itself and the size of every file the page
# fetches after its scripts (its progress counts them).
#
#   cmake -DSITE=dir -DPROGRAM=dir -DNATIVE=dir -DPAGE=dir -DPREVIEW=png -DGZIP=gzip
#         -DEDITION=en "-DEDITION_NAME=English edition" -DTRACE=links/TARGET.txt
#         -DVERSION=1.0.0 -P assemble_site.cmake
file(REMOVE_RECURSE ${SITE})
file(MAKE_DIRECTORY ${SITE}/res)
# The picture that chats show beside a shared link.
file(COPY ${PREVIEW} DESTINATION ${SITE})

function(pack from to)
  execute_process(COMMAND ${GZIP} -9 -n -c ${from} OUTPUT_FILE ${SITE}/${to} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${from}")
  endif()
endfunction()
pack(${PROGRAM}/glass_show.js glass_show.js.gz)
pack(${PROGRAM}/glass_show.wasm glass_show.wasm.gz)
# The program without vector instructions, for browsers that lack them (the
# shown page's folders only); its JavaScript is the vector program's word for
# word but the name of its own file, which the page never uses (it compiles
# the program it fetched itself and hands it over).
set(programs glass_show.wasm.gz)
if(EXISTS ${PROGRAM}/glass_show_plain.wasm)
  file(READ ${PROGRAM}/glass_show.js vector_glue)
  file(READ ${PROGRAM}/glass_show_plain.js plain_glue)
  # Each names its own program, a name the page never uses (it fetches and
  # compiles the program itself, through instantiateWasm).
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
file(READ ${PAGE}/screen.js screen_js)
file(READ ${PAGE}/show.js show_js)
# Beside the folder, named after it: the folders are assembled side by side.
file(WRITE ${SITE}.page.js "${screen_js}${show_js}")
pack(${SITE}.page.js page.js.gz)
file(REMOVE ${SITE}.page.js)

set(sizes "")
foreach(name glass_show.js.gz ${programs} res/glass.dat.gz res/glass2.dat.gz res/glass3.dat.gz res/zak.dat.gz
             res/texts.dat.gz)
  file(SIZE ${SITE}/${name} size)
  string(APPEND sizes "    \"${name}\": ${size},\n")
endforeach()

# LICENSES.txt beside index.html, the licence texts in licences/: what the
# page's program is compiled from, from the one list of every download, once
# that list is seen to name exactly what the program links (TRACE).
execute_process(COMMAND ${CMAKE_COMMAND} -DKIND=web -DTRACES=${TRACE}
  -P ${CMAKE_CURRENT_LIST_DIR}/../licences/check_links.cmake COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -DKIND=web -DOUT=${SITE} -DTEXTS=licences -DVERSION=${VERSION}
  -P ${CMAKE_CURRENT_LIST_DIR}/../licences/notices.cmake COMMAND_ERROR_IS_FATAL ANY)

# index.html: the references to the style, the edition and the first script
# replaced by what they name.
file(READ ${PAGE}/index.html page)
file(READ ${PAGE}/show.css style)
file(READ ${PAGE}/boot.js boot)
set(edition "window.glassEdition = {\n  code: \"${EDITION}\",\n  name: \"${EDITION_NAME}\",\n")
string(APPEND edition "  version: \"${VERSION}\",\n  files: {\n${sizes}  },\n};\n")
function(inline reference inside)
  string(FIND "${page}" "${reference}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "index.html no longer holds ${reference}")
  endif()
  string(REPLACE "${reference}" "${inside}" page "${page}")
  set(page "${page}" PARENT_SCOPE)
endfunction()
inline("<link rel=\"stylesheet\" href=\"show.css\">" "<style>\n${style}</style>")
inline("<script src=\"edition.js\"></script>" "<script>\n${edition}</script>")
inline("<script src=\"boot.js\"></script>" "<script>\n${boot}</script>")
file(WRITE ${SITE}/index.html "${page}")
