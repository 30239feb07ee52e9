# One folder of the page, as it is published: index.html, its style and its
# first script (start.js: the edition and the loader of the rest), and
# everything else it loads gzip'ed, which the page unpacks itself
# (DecompressionStream): page.js.gz (screen.js and the page's modules), the
# program's loader and the program, and the data files: every res/*.dat of
# the native build and the edition's pre-rendered texts, so a new data file
# needs no edit here nor in the page. The edition names the data files and
# the size of every file the page fetches (its progress counts them); sw.js
# keeps them for a visit without network, under the release's version.
#
#   cmake -DSITE=dir -DPROGRAM=dir -DNATIVE=dir -DPAGE=dir -DPREVIEW=png -DGZIP=gzip
#         -DEDITION=en "-DEDITION_NAME=English edition" -DTRACE=links/TARGET.txt
#         -DVERSION=1.0.0 -P assemble_site.cmake
file(REMOVE_RECURSE ${SITE})
file(MAKE_DIRECTORY ${SITE}/res)
# The picture that chats show beside a shared link, the page's icon and style.
file(COPY ${PREVIEW} ${PAGE}/icon.svg ${PAGE}/show.css ${PAGE}/index.html DESTINATION ${SITE})

# The page's scripts in the order they run, one file.
set(MODULES screen.js common.js loading.js sound.js clock.js program.js controls.js)

# The comments of a script are for its readers in web/page/: the page
# fetches it without them (a line of its own is a comment's line).
function(read_script path into)
  file(READ ${path} text)
  string(REGEX REPLACE "\n[ \t]*//[^\n]*" "" text "\n${text}")
  string(SUBSTRING "${text}" 1 -1 text)
  set(${into} "${text}" PARENT_SCOPE)
endfunction()

function(pack from to)
  execute_process(COMMAND ${GZIP} -9 -n -c ${from} OUTPUT_FILE ${SITE}/${to} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${from}")
  endif()
endfunction()

# Every file the page may fetch, as it lies and unpacked.
set(sizes "")
function(count name unpacked)
  file(SIZE ${SITE}/${name} size)
  file(SIZE ${unpacked} full)
  set(sizes "${sizes}    \"${name}\": [${size}, ${full}],\n" PARENT_SCOPE)
endfunction()

pack(${PROGRAM}/glass_show.js glass_show.js.gz)
count(glass_show.js.gz ${PROGRAM}/glass_show.js)
pack(${PROGRAM}/glass_show.wasm glass_show.wasm.gz)
count(glass_show.wasm.gz ${PROGRAM}/glass_show.wasm)
# Unpacked beside it, for a host whose policy forbids scripts made by the page.
file(COPY ${PROGRAM}/glass_show.js DESTINATION ${SITE})
# The program without vector instructions, for browsers that lack them (the
# shown page's folders only); its JavaScript is the vector program's word for
# word but the name of its own file, which the page never uses (it compiles
# the program it fetched itself and hands it over).
if(EXISTS ${PROGRAM}/glass_show_plain.wasm)
  file(READ ${PROGRAM}/glass_show.js vector_glue)
  file(READ ${PROGRAM}/glass_show_plain.js plain_glue)
  string(REPLACE "glass_show_plain.wasm" "glass_show.wasm" plain_glue "${plain_glue}")
  if(NOT vector_glue STREQUAL plain_glue)
    message(FATAL_ERROR "glass_show.js and glass_show_plain.js differ: the page loads one for both programs")
  endif()
  pack(${PROGRAM}/glass_show_plain.wasm glass_show_plain.wasm.gz)
  count(glass_show_plain.wasm.gz ${PROGRAM}/glass_show_plain.wasm)
endif()

# The program's data files: the native build's res/*.dat and the edition's texts.
file(GLOB data RELATIVE ${NATIVE}/res ${NATIVE}/res/*.dat)
list(SORT data)
if(NOT data)
  message(FATAL_ERROR "${NATIVE}/res holds no .dat files: build the native programs first")
endif()
set(data_names "")
foreach(name ${data})
  pack(${NATIVE}/res/${name} res/${name}.gz)
  count(res/${name}.gz ${NATIVE}/res/${name})
  string(APPEND data_names "\"res/${name}\", ")
endforeach()
pack(${NATIVE}/web-res/texts_${EDITION}.dat res/texts.dat.gz)
count(res/texts.dat.gz ${NATIVE}/web-res/texts_${EDITION}.dat)
string(APPEND data_names "\"res/texts.dat\"")

set(page_js "")
foreach(module ${MODULES})
  read_script(${PAGE}/${module} text)
  string(APPEND page_js "${text}")
endforeach()
file(WRITE ${SITE}/page.js "${page_js}")
pack(${SITE}/page.js page.js.gz)
count(page.js.gz ${SITE}/page.js)
count(index.html ${SITE}/index.html)
count(show.css ${SITE}/show.css)

# LICENSES.txt beside index.html, the licence texts in licences/: what the
# page's program is compiled from, from the one list of every download, once
# that list is seen to name exactly what the program links (TRACE).
execute_process(COMMAND ${CMAKE_COMMAND} -DKIND=web -DTRACES=${TRACE}
  -P ${CMAKE_CURRENT_LIST_DIR}/../licences/check_links.cmake COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -DKIND=web -DOUT=${SITE} -DTEXTS=licences -DVERSION=${VERSION}
  -P ${CMAKE_CURRENT_LIST_DIR}/../licences/notices.cmake COMMAND_ERROR_IS_FATAL ANY)

# start.js: the edition, then the first script. It names its own size too,
# written until the number it writes is the size it has.
read_script(${PAGE}/boot.js boot)
set(start_size 0)
foreach(round RANGE 4)
  set(edition "window.glassEdition = {\n  code: \"${EDITION}\",\n  name: \"${EDITION_NAME}\",\n")
  string(APPEND edition "  version: \"${VERSION}\",\n  data: [${data_names}],\n")
  string(APPEND edition "  files: {\n${sizes}    \"start.js\": [${start_size}, ${start_size}],\n  },\n};\n")
  file(WRITE ${SITE}/start.js "${edition}${boot}")
  file(SIZE ${SITE}/start.js size)
  if(size EQUAL start_size)
    break()
  endif()
  set(start_size ${size})
endforeach()
if(NOT size EQUAL start_size)
  message(FATAL_ERROR "start.js does not settle on its own size")
endif()

# sw.js: the release's version and a digest of the files it keeps, so a
# rebuild of one release replaces the copies too.
set(kept index.html show.css start.js icon.svg page.js.gz glass_show.js.gz)
foreach(name ${data})
  list(APPEND kept res/${name}.gz)
endforeach()
list(APPEND kept res/texts.dat.gz)
set(digests "")
set(names "")
foreach(name ${kept} glass_show.wasm.gz glass_show_plain.wasm.gz)
  if(EXISTS ${SITE}/${name})
    file(SHA256 ${SITE}/${name} digest)
    string(APPEND digests "${digest}")
  endif()
endforeach()
foreach(name ${kept})
  string(APPEND names "\"${name}\", ")
endforeach()
string(SHA256 digest "${digests}")
string(SUBSTRING ${digest} 0 12 digest)
read_script(${PAGE}/sw.js worker)
string(REPLACE "@RELEASE@" "${VERSION}-${digest}" worker "${worker}")
string(REPLACE "/* @FILES@ */" "${names}" worker "${worker}")
file(WRITE ${SITE}/sw.js "${worker}")
