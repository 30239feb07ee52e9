# The downloads' licences (licences/): the check that compares what each
# program links with what its notices credit, on small traces written here in
# the linkers' own formats, and the notices each kind of download gets.
#
#   cmake -DROOT=<source tree> -DWORK=<scratch folder> -P licences_test.cmake
cmake_minimum_required(VERSION 3.16)
set(failures 0)
macro(fail)
  message(SEND_ERROR "FAIL ${ARGN}")
  math(EXPR failures "${failures} + 1")
endmacro()
# expect_in(TEXT PART MESSAGE...): a failure with MESSAGE unless TEXT holds PART.
function(expect_in text part)
  string(FIND "${text}" "${part}" at)
  if(at LESS 0)
    fail(${ARGN})
    set(failures ${failures} PARENT_SCOPE)
  endif()
endfunction()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# --- The link check ---------------------------------------------------------------
# Traces as the linkers print them: GNU ld's "(archive)member" for Windows
# and Linux, lld's "archive(member)" for the page; a bare archive is one the
# linker opened, which alone proves nothing was taken from it.
set(mingw /usr/lib/gcc/x86_64-w64-mingw32/12-posix)
set(windows_show
  "${mingw}/../../../../x86_64-w64-mingw32/lib/crt2.o" "${mingw}/crtbegin.o"
  "CMakeFiles/glass_scroller_en.dir/demo/main.cpp.obj" "CMakeFiles/demo_en.dir/demo/edition_binding_en.cpp.obj"
  "(libdemo.a)scroll_scene.cpp.obj" "(libtoolkit.a)media.cpp.obj" "(libeditions.a)edition_en.cpp.obj"
  "(libglass_sdl_main.a)SDL_win32_main.c.obj" "(libglass_sdl.a)SDL.c.obj" "(libglass_sdl_image.a)IMG.c.obj"
  "(libglass_sdl_ttf.a)SDL_ttf.c.obj" "(libglass_freetype.a)ftbase.c.obj" "(libglass_zlib.a)inflate.c.obj"
  "(libglass_sdl_mixer.a)music.c.obj" "(libglass_mikmod.a)virtch.c.obj" "libglass_png.a" "libglass_soxr.a"
  "(${mingw}/libstdc++.a)ios_init.o" "(${mingw}/libgcc.a)_chkstk_ms.o"
  "(${mingw}/../../../../x86_64-w64-mingw32/lib/libwinpthread.a)libwinpthread_la-thread.o"
  "(${mingw}/../../../../x86_64-w64-mingw32/lib/libmingwex.a)lib64_libmingwex_a-mingw_vfprintf.o"
  "(${mingw}/../../../../x86_64-w64-mingw32/lib/libkernel32.a)dkdtcs00012.o")
set(windows_capture ${windows_show} "(libcapture_core.a)wav_capture.cpp.obj" "(libglass_png.a)png.c.obj"
  "(libglass_soxr.a)soxr.c.obj" "CMakeFiles/glass_capture_en.dir/capture/capture_main.cpp.obj")
list(REMOVE_ITEM windows_capture "CMakeFiles/glass_scroller_en.dir/demo/main.cpp.obj"
  "(libglass_sdl_main.a)SDL_win32_main.c.obj")
set(gcc /usr/lib/gcc/x86_64-linux-gnu/10)
set(linux_show
  "/usr/lib/x86_64-linux-gnu/crt1.o" "/usr/lib/x86_64-linux-gnu/crti.o" "${gcc}/crtbegin.o"
  "CMakeFiles/glass_scroller_tr.dir/demo/main.cpp.o" "(libdemo.a)glass_pane.cpp.o" "(libtoolkit.a)pixels.cpp.o"
  "(libglass_sdl.a)SDL_x11video.c.o" "(libglass_sdl_image.a)IMG_bmp.c.o" "(libglass_sdl_ttf.a)SDL_ttf.c.o"
  "(libglass_freetype.a)truetype.c.o" "(libglass_zlib.a)adler32.c.o" "(libglass_sdl_mixer.a)mixer.c.o"
  "(libglass_mikmod.a)mplayer.c.o" "(${gcc}/libstdc++.a)functexcept.o" "(${gcc}/libgcc.a)_muldi3.o"
  "/lib/x86_64-linux-gnu/libm.so.6" "/lib/x86_64-linux-gnu/libc.so.6" "/usr/lib/x86_64-linux-gnu/libc_nonshared.a"
  "/lib64/ld-linux-x86-64.so.2" "/usr/lib/x86_64-linux-gnu/crtn.o")
# The capture as Debian 11's linker names its files in the release chroot:
# the C library's start files and linker scripts through the GCC folder.
set(linux_capture
  "${gcc}/../../../x86_64-linux-gnu/Scrt1.o" "${gcc}/../../../x86_64-linux-gnu/crti.o" "${gcc}/crtbeginS.o"
  "CMakeFiles/glass_capture_en.dir/capture_main.cpp.o" "../CMakeFiles/demo_en.dir/demo/edition_binding_en.cpp.o"
  "(libcapture_core.a)wav_capture.cpp.o" "(../libglass_png.a)png.c.o" "(../libglass_soxr.a)soxr.c.o"
  "(../libdemo.a)refraction.cpp.o" "(../libtoolkit.a)media.cpp.o" "(../libeditions.a)edition_en.cpp.o"
  "(../libglass_sdl_image.a)IMG.c.o" "(../libglass_sdl_ttf.a)SDL_ttf.c.o" "(../libglass_freetype.a)ftbase.c.o"
  "(../libglass_zlib.a)crc32.c.o" "(../libglass_sdl_mixer.a)mixer.c.o" "(../libglass_mikmod.a)virtch2.c.o"
  "(../libglass_sdl.a)SDL_x11dyn.c.o" "${gcc}/../../../x86_64-linux-gnu/libpthread.so"
  "${gcc}/../../../x86_64-linux-gnu/libdl.so" "(${gcc}/libstdc++.a)eh_throw.o" "${gcc}/../../../x86_64-linux-gnu/libm.so"
  "/lib/x86_64-linux-gnu/libm.so.6" "/lib/x86_64-linux-gnu/libmvec.so.1" "(${gcc}/libgcc.a)cpuinfo.o"
  "(${gcc}/libgcc_eh.a)unwind-dw2.o" "${gcc}/../../../x86_64-linux-gnu/libc.so" "/lib/x86_64-linux-gnu/libc.so.6"
  "(/usr/lib/x86_64-linux-gnu/libc_nonshared.a)elf-init.oS" "/lib64/ld-linux-x86-64.so.2" "${gcc}/crtendS.o"
  "${gcc}/../../../x86_64-linux-gnu/crtn.o")
set(linux_capture_without_soxr ${linux_capture})
list(REMOVE_ITEM linux_capture_without_soxr "(../libglass_soxr.a)soxr.c.o")
set(emsdk /usr/share/emscripten/cache/sysroot/lib/wasm32-emscripten)
set(web_page
  "CMakeFiles/glass_show_en.dir/__/demo/main.cpp.o" "libweb_glue.a(present.c.o)" "libdemo.a(refraction.cpp.o)"
  "libtoolkit.a(media.cpp.o)" "libsdl12.a(SDL_video.c.o)" "libglass_sdl_mixer.a(music_mod.c.o)"
  "libglass_mikmod.a(mloader.c.o)" "${emsdk}/libc.a(printf.o)" "${emsdk}/libc++-noexcept.a(string.o)")

# case|kind|trace file name|trace variable|extra lines (;-separated)|expected: "" passes, else a part of the error
set(cases
  "Windows show, as built|windows|glass_scroller_en|windows_show||"
  "Windows capture, as built|windows|glass_capture_en|windows_capture||"
  "Linux show, system libraries not credited|linux|glass_scroller_tr|linux_show||"
  "the .deb's show|deb|glass_scroller_tr|linux_show||"
  "Linux capture, paths as Debian 11's linker prints them|linux|glass_capture_en|linux_capture||"
  "the .deb's capture|deb|glass_capture_en|linux_capture||"
  "a Linux capture without soxr|linux|glass_capture_en|linux_capture_without_soxr||the linux notices credit soxr (soxr) in the capture, but glass_capture_en does not link it"
  "the page, in lld's format|web|glass_show_en|web_page||"
  "a new library linked later|windows|glass_scroller_en|windows_show|(libglass_ogg.a)vorbisfile.c.obj|glass_scroller_en links libglass_ogg.a, which no record"
  "an uncredited component in one program|windows|glass_scroller_en|windows_show|(libglass_soxr.a)soxr.c.obj|glass_scroller_en links soxr (soxr), which the windows notices do not credit in the show"
  "a credit for what is not linked|windows|glass_capture_en|windows_show|CMakeFiles/glass_capture_en.dir/x.obj|the windows notices credit libpng (libpng) in the capture, but glass_capture_en does not link it"
  "the Windows runtime in a Linux download|linux|glass_scroller_tr|linux_show|(${mingw}/libgcc.a)_chkstk_ms.o|which the linux notices do not credit in the show"
  "the page with FreeType compiled in|web|glass_show_en|web_page|libglass_freetype.a(ftbase.c.o)|glass_show_en links FreeType (freetype), which the web notices do not credit"
  "an unknown object file|linux|glass_scroller_tr|linux_show|/tmp/ccXXXX.o|links /tmp/ccXXXX.o, which no record"
  "not a program of a download|linux|render_texts|linux_show||render_texts: not a program of a download")
foreach(case ${cases})
  string(REPLACE "|" ";" fields "${case}")
  list(LENGTH fields n)
  list(GET fields 0 name)
  list(GET fields 1 kind)
  list(GET fields 2 target)
  list(GET fields 3 trace_var)
  set(extra "")
  set(expected "")
  if(n GREATER 4)
    list(GET fields 4 extra)
  endif()
  if(n GREATER 5)
    list(GET fields 5 expected)
  endif()
  string(MAKE_C_IDENTIFIER "${name}" case_id)
  set(trace ${WORK}/${case_id}/${target}.txt)
  set(lines ${${trace_var}})
  if(extra)
    list(APPEND lines "${extra}")
  endif()
  list(JOIN lines "\n" content)
  file(WRITE ${trace} "${content}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DKIND=${kind} -DTRACES=${trace} -P ${ROOT}/licences/check_links.cmake
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\n" " " err_line "${err}")
  if(expected STREQUAL "")
    if(NOT status EQUAL 0)
      fail("${name}: expected the check to pass, got status ${status}: ${err_line}")
    endif()
  elseif(status EQUAL 0)
    fail("${name}: expected the check to fail with '${expected}', got status 0")
  else()
    expect_in("${err_line}" "${expected}" "${name}: expected an error containing '${expected}', got: ${err_line}")
  endif()
endforeach()

# --- The notices of each kind -------------------------------------------------------
set(freetype_sentence "Portions of this software are copyright © 2022 The FreeType Project (www.freetype.org). All rights reserved.")
# kind|texts sub-folder|has the FreeType sentence|line ending|a component it must not credit
set(kinds
  "linux|.|yes|LF|mingw-w64 runtime"
  "deb|licences|yes|LF|Emscripten"
  "windows|.|yes|CRLF|GCC runtime libraries (libstdc++, libgcc) 10"
  "web|licences|no|LF|SDL_ttf")
foreach(entry ${kinds})
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 kind)
  list(GET fields 1 texts)
  list(GET fields 2 freetype)
  list(GET fields 3 ending)
  list(GET fields 4 absent)
  set(out ${WORK}/notices-${kind})
  execute_process(COMMAND ${CMAKE_COMMAND} -DKIND=${kind} -DOUT=${out} -DTEXTS=${texts} -DVERSION=9.8.7
    -P ${ROOT}/licences/notices.cmake RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    fail("${kind}: notices.cmake failed: ${err}")
    continue()
  endif()
  file(READ ${out}/LICENSES.txt text)
  expect_in("${text}" "glass_scroller-9.8.7-source.tar.xz"
    "${kind}: LICENSES.txt does not name glass_scroller-9.8.7-source.tar.xz as the corresponding source")
  expect_in("${text}" "section 6 of the LGPL 2.1" "${kind}: LICENSES.txt does not say how to relink with a changed library")
  string(FIND "${text}" "${freetype_sentence}" at)
  if(freetype AND at LESS 0)
    fail("${kind}: expected FreeType's sentence, it is missing")
  elseif(NOT freetype AND at GREATER_EQUAL 0)
    fail("${kind}: FreeType's sentence is there, but FreeType is not in this download")
  endif()
  string(FIND "${text}" "${absent}" at)
  if(at GREATER_EQUAL 0)
    fail("${kind}: credits '${absent}', which this download does not contain")
  endif()
  # file(READ) drops the CRs of CR LF line ends: they are looked for in hex.
  file(READ ${out}/LICENSES.txt hex HEX)
  string(FIND "${hex}" "0d0a" crlf)
  if(ending STREQUAL CRLF AND crlf LESS 0)
    fail("${kind}: expected CR LF line ends, got LF")
  elseif(ending STREQUAL LF AND crlf GREATER_EQUAL 0)
    fail("${kind}: expected LF line ends, got CR LF")
  endif()
  # Every licence text named is there; on LF downloads, byte for byte the copy in licences/.
  string(REGEX MATCHALL "Text: +[^\r\n]+" named "${text}")
  if(NOT named)
    fail("${kind}: LICENSES.txt names no licence text")
  endif()
  foreach(line ${named})
    string(REGEX REPLACE "^Text: +" "" files "${line}")
    string(REPLACE ", " ";" files "${files}")
    foreach(name ${files})
      if(NOT EXISTS ${out}/${texts}/${name})
        fail("${kind}: LICENSES.txt names ${name}, which is not in ${texts}/")
      elseif(ending STREQUAL LF AND EXISTS ${ROOT}/licences/${name})
        file(SHA256 ${out}/${texts}/${name} shipped)
        file(SHA256 ${ROOT}/licences/${name} original)
        if(NOT shipped STREQUAL original)
          fail("${kind}: ${name} differs from licences/${name}")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

# --- The copies in licences/ are the libraries' own texts, unchanged -----------------
set(copies
  "SDL-1.2.15-COPYING.txt|SDL-1.2.15/COPYING" "SDL_image-1.2.12-COPYING.txt|SDL_image-1.2.12/COPYING"
  "SDL_mixer-1.2.12-COPYING.txt|SDL_mixer-1.2.12/COPYING" "SDL_ttf-2.0.11-COPYING.txt|SDL_ttf-2.0.11/COPYING"
  "libmikmod-3.3.11.1-COPYING.LIB.txt|libmikmod-3.3.11.1/COPYING.LIB"
  "libmikmod-3.3.11.1-COPYING.LESSER.txt|libmikmod-3.3.11.1/COPYING.LESSER"
  "freetype-2.12.1-FTL.txt|freetype-2.12.1/docs/FTL.TXT" "freetype-2.12.1-LICENSE.txt|freetype-2.12.1/LICENSE.TXT"
  "zlib-1.2.13-LICENSE.txt|zlib-1.2.13/LICENSE" "libpng-1.6.39-LICENSE.txt|libpng-1.6.39/LICENSE"
  "soxr-0.1.3-LICENCE.txt|soxr-0.1.3/LICENCE" "soxr-0.1.3-COPYING.LGPL.txt|soxr-0.1.3/COPYING.LGPL")
foreach(pair ${copies})
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 copy)
  list(GET pair 1 original)
  file(SHA256 ${ROOT}/licences/${copy} a)
  file(SHA256 ${ROOT}/third_party/${original} b)
  if(NOT a STREQUAL b)
    fail("licences/${copy} differs from third_party/${original}")
  endif()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} check(s) failed")
endif()
message(STATUS "licences: every case passed")
