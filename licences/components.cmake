# What every download is made of: one record per component, read by
# notices.cmake (which writes each download's LICENSES.txt) and by
# check_links.cmake (which compares the records with what the linker really
# put into each program). A library added to a build without a record here
# stops the packing of that download.
#
# glass_component(ID
#   NAME      "shown name"
#   VERSION   "version" (or one per kind: "windows=12.2.0" "linux=10.2.1")
#   LICENCE   "licence, in words"
#   FILES     licence texts in this folder, shipped beside the programs
#   SOURCE    where its source is in the source archive
#   UPSTREAM  where it came from
#   NOTICE    sentences its licence asks every binary's documentation to carry
#   KINDS     downloads that contain it: linux deb windows web
#   PROGRAMS  programs that contain it: show capture page
#   LINKED    regular expressions over the paths the linker reads (objects
#             and archive members); a path belongs to the first component
#             with a pattern that matches it
#   DATA      a data file shipped beside the programs, not linked (the font)
#   SYSTEM    the system's own, loaded at run time and not shipped (the C
#             library): linked but not credited
#
# Kinds: linux is the tarball for Linux, deb the Debian package (the same
# programs), windows the zip, web the page's folders. Programs: show is
# glass_scroller_en/_tr (on the web, the page's glass_show), capture is
# glass_capture_en/_tr.

set(GLASS_COMPONENTS)
function(glass_component id)
  cmake_parse_arguments(PARSE_ARGV 1 arg "DATA;SYSTEM" "NAME;LICENCE;SOURCE;UPSTREAM"
                        "VERSION;FILES;NOTICE;KINDS;PROGRAMS;LINKED")
  foreach(field NAME VERSION LICENCE FILES SOURCE UPSTREAM NOTICE KINDS PROGRAMS LINKED DATA SYSTEM)
    set(GLASS_COMPONENT_${id}_${field} "${arg_${field}}" PARENT_SCOPE)
  endforeach()
  set(GLASS_COMPONENTS ${GLASS_COMPONENTS} ${id} PARENT_SCOPE)
endfunction()

# The version of a component in one kind of download.
function(glass_component_version id kind out)
  set(result "")
  foreach(entry ${GLASS_COMPONENT_${id}_VERSION})
    if(entry MATCHES "^([a-z]+)=(.*)$")
      if(CMAKE_MATCH_1 STREQUAL kind)
        set(result "${CMAKE_MATCH_2}")
      endif()
    else()
      set(result "${entry}")
    endif()
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# --- The program's own code -------------------------------------------------------
glass_component(glass_scroller
  NAME "glass_scroller (the program's own code)"
  VERSION "@GLASS_VERSION@"
  LICENCE "zlib licence"
  FILES glass_scroller-LICENSE.txt
  SOURCE "the source archive, outside third_party/"
  UPSTREAM "this project"
  KINDS linux deb windows web
  PROGRAMS show capture page
  LINKED "(^|/)CMakeFiles/(glass_scroller_|glass_capture_|glass_show_|glass_test_|demo_|glass_console_main)[^/]*\\.dir/"
         "(^|/)lib(toolkit|blend_simd|blend_plain|demo|editions|capture_core|web_glue|web_glue_fixed)\\.a$")

# --- Vendored libraries, compiled from third_party/ ------------------------------
glass_component(sdl
  NAME "SDL"
  VERSION 1.2.15
  LICENCE "GNU LGPL 2.1"
  FILES SDL-1.2.15-COPYING.txt
  SOURCE third_party/SDL-1.2.15
  UPSTREAM "github.com/libsdl-org/SDL-1.2, tag release-1.2.15"
  KINDS linux deb windows web
  PROGRAMS show capture page
  LINKED "(^|/)lib(glass_sdl|glass_sdl_main|sdl12)\\.a$")
glass_component(sdl_image
  NAME "SDL_image"
  VERSION 1.2.12
  LICENCE "zlib licence"
  FILES SDL_image-1.2.12-COPYING.txt
  SOURCE "third_party/SDL_image-1.2.12 (one patch: third_party/patches/)"
  UPSTREAM "github.com/libsdl-org/SDL_image, tag release-1.2.12"
  KINDS linux deb windows
  PROGRAMS show capture
  LINKED "(^|/)libglass_sdl_image\\.a$")
glass_component(sdl_mixer
  NAME "SDL_mixer"
  VERSION 1.2.12
  LICENCE "zlib licence"
  FILES SDL_mixer-1.2.12-COPYING.txt
  SOURCE "third_party/SDL_mixer-1.2.12 (two patches: third_party/patches/)"
  UPSTREAM "github.com/libsdl-org/SDL_mixer, tag release-1.2.12"
  KINDS linux deb windows web
  PROGRAMS show capture page
  LINKED "(^|/)libglass_sdl_mixer\\.a$")
glass_component(libmikmod
  NAME "libmikmod"
  VERSION 3.3.11.1
  LICENCE "GNU LGPL 2 or later (2.1)"
  FILES libmikmod-3.3.11.1-COPYING.LIB.txt libmikmod-3.3.11.1-COPYING.LESSER.txt
  SOURCE "third_party/libmikmod-3.3.11.1 (two patches: third_party/patches/)"
  UPSTREAM "github.com/sezero/mikmod, tag libmikmod-3.3.11.1"
  KINDS linux deb windows web
  PROGRAMS show capture page
  LINKED "(^|/)libglass_mikmod\\.a$")
glass_component(sdl_ttf
  NAME "SDL_ttf"
  VERSION 2.0.11
  LICENCE "zlib licence"
  FILES SDL_ttf-2.0.11-COPYING.txt
  SOURCE third_party/SDL_ttf-2.0.11
  UPSTREAM "github.com/libsdl-org/SDL_ttf, tag release-2.0.11"
  KINDS linux deb windows
  PROGRAMS show capture
  LINKED "(^|/)libglass_sdl_ttf\\.a$")
glass_component(freetype
  NAME "FreeType"
  VERSION 2.12.1
  LICENCE "FreeType Licence (FTL), chosen of FTL or GPL 2"
  FILES freetype-2.12.1-FTL.txt freetype-2.12.1-LICENSE.txt
  SOURCE "third_party/freetype-2.12.1 (Debian's security fixes: third_party/patches/)"
  UPSTREAM "gitlab.freedesktop.org/freetype/freetype, tag VER-2-12-1"
  NOTICE "Portions of this software are copyright © 2022 The FreeType Project (www.freetype.org). All rights reserved."
         "This software is based in part on the work of the FreeType Team (https://freetype.org)."
  KINDS linux deb windows
  PROGRAMS show capture
  LINKED "(^|/)libglass_freetype\\.a$")
glass_component(zlib
  NAME "zlib"
  VERSION 1.2.13
  LICENCE "zlib licence"
  FILES zlib-1.2.13-LICENSE.txt
  SOURCE third_party/zlib-1.2.13
  UPSTREAM "github.com/madler/zlib, tag v1.2.13"
  KINDS linux deb windows
  PROGRAMS show capture
  LINKED "(^|/)libglass_zlib\\.a$")
glass_component(libpng
  NAME "libpng"
  VERSION 1.6.39
  LICENCE "PNG Reference Library License version 2"
  FILES libpng-1.6.39-LICENSE.txt
  SOURCE "third_party/libpng-1.6.39 (Debian's security fixes: third_party/patches/)"
  UPSTREAM "github.com/pnggroup/libpng, tag v1.6.39"
  KINDS linux deb windows
  PROGRAMS capture
  LINKED "(^|/)libglass_png\\.a$")
glass_component(soxr
  NAME "soxr"
  VERSION 0.1.3
  LICENCE "GNU LGPL 2.1 or later"
  FILES soxr-0.1.3-LICENCE.txt soxr-0.1.3-COPYING.LGPL.txt
  SOURCE third_party/soxr-0.1.3
  UPSTREAM "github.com/chirlu/soxr, tag 0.1.3"
  KINDS linux deb windows
  PROGRAMS capture
  LINKED "(^|/)libglass_soxr\\.a$")

# --- The font, shipped as res/bigFont.ttf (on the web, the texts drawn in it) -----
glass_component(font
  NAME "Liberation Sans Narrow Bold (fonts-liberation)"
  VERSION 1.07.4
  LICENCE "GNU GPL 2 with the font exception (the Liberation Fonts licence, Red Hat's licence agreement); the file's own notice: Copyright 2010 Oracle and/or its affiliates; Liberation is a trademark of Red Hat, Inc."
  FILES fonts-liberation-1.07.4-copyright.txt GPL-2.txt
  SOURCE "not in the archive: the build copies the font from Debian 12's package fonts-liberation 1:1.07.4-11, whose source package Debian publishes; see the written offer below"
  UPSTREAM "Debian's source package fonts-liberation 1:1.07.4-11 (deb.debian.org/debian/pool/main/f/fonts-liberation/); upstream pagure.io/liberation-fonts and github.com/liberationfonts/liberation-fonts, tag 1.07.4"
  NOTICE "Liberation Sans Narrow Bold is Copyright 2010 Oracle and/or its affiliates (the notice in the font file itself); Liberation is a trademark of Red Hat, Inc. Written offer (GNU GPL 2, section 3b): for three years from the release of this version, the glass_scroller maintainers <maintainers@users.noreply.c-seed-626b66cf.example> will give anyone who asks a complete machine-readable copy of the font's corresponding source, Debian's source package fonts-liberation 1:1.07.4-11, for no more than the cost of making and sending it."
  KINDS linux deb windows web
  PROGRAMS show capture page
  DATA)

# --- The compilers' runtimes, linked in ---------------------------------------------
glass_component(gcc_runtime
  NAME "GCC runtime libraries (libstdc++, libgcc)"
  VERSION "linux=10.2.1 (Debian 11's gcc-10)" "deb=10.2.1 (Debian 11's gcc-10)"
  LICENCE "GNU GPL 3 with the GCC Runtime Library Exception 3.1"
  FILES gcc-10-copyright.txt GPL-3.txt
  SOURCE "not in the archive: Debian's source package gcc-10"
  UPSTREAM "gcc.gnu.org; Debian's source package gcc-10 (deb.debian.org/debian/pool/main/g/gcc-10/)"
  KINDS linux deb
  PROGRAMS show capture
  LINKED "^/usr/lib/gcc/x86_64-linux-gnu/")
glass_component(gcc_runtime_mingw
  NAME "GCC runtime libraries for Windows (libstdc++, libgcc)"
  VERSION 12.2.0
  LICENCE "GNU GPL 3 with the GCC Runtime Library Exception 3.1"
  FILES gcc-mingw-w64-copyright.txt GPL-3.txt
  SOURCE "not in the archive: Debian 12's source package gcc-mingw-w64"
  UPSTREAM "gcc.gnu.org; Debian's source package gcc-mingw-w64 (deb.debian.org/debian/pool/main/g/gcc-mingw-w64/)"
  KINDS windows
  PROGRAMS show capture
  LINKED "^/usr/lib/gcc/x86_64-w64-mingw32/")
glass_component(winpthreads
  NAME "winpthreads (POSIX threads for Windows, from mingw-w64)"
  VERSION 10.0.0
  LICENCE "MIT (Expat) and BSD 3-clause"
  FILES mingw-w64-copyright.txt
  SOURCE "not in the archive: Debian 12's source package mingw-w64"
  UPSTREAM "mingw-w64.org; Debian's source package mingw-w64 (deb.debian.org/debian/pool/main/m/mingw-w64/)"
  KINDS windows
  PROGRAMS show capture
  LINKED "^/usr/x86_64-w64-mingw32/lib/lib(win)?pthread\\.a$")
glass_component(mingw_runtime
  NAME "mingw-w64 runtime (C start-up code, C library glue, Windows import libraries)"
  VERSION 10.0.0
  LICENCE "Zope Public Licence 2.1 and other permissive licences (file by file)"
  FILES mingw-w64-copyright.txt
  SOURCE "not in the archive: Debian 12's source package mingw-w64"
  UPSTREAM "mingw-w64.org; Debian's source package mingw-w64 (deb.debian.org/debian/pool/main/m/mingw-w64/)"
  KINDS windows
  PROGRAMS show capture
  LINKED "^/usr/x86_64-w64-mingw32/lib/")
glass_component(emscripten_runtime
  NAME "Emscripten's runtime (musl C library, libc++, libc++abi, compiler-rt, the JavaScript glue)"
  VERSION 3.1.6
  LICENCE "libc++, libc++abi and compiler-rt: Apache 2.0 with the LLVM exception; musl: MIT (Expat); Emscripten's own C and JavaScript: MIT (Expat) or University of Illinois/NCSA; the rest file by file, as emscripten-copyright.txt (Debian's copyright file of the package) lists"
  FILES emscripten-copyright.txt llvm-Apache-2.0-with-LLVM-exception.txt
  SOURCE "not in the archive: Debian 12's source package emscripten"
  UPSTREAM "github.com/emscripten-core/emscripten, tag 3.1.6; Debian's source package emscripten (deb.debian.org/debian/pool/main/e/emscripten/)"
  NOTICE "The Apache License 2.0 that emscripten-copyright.txt finds in /usr/share/common-licenses/Apache-2.0 on a Debian system is in llvm-Apache-2.0-with-LLVM-exception.txt here, followed by the LLVM exception that libc++, libc++abi and compiler-rt add to it."
  KINDS web
  PROGRAMS page
  LINKED "^/usr/share/emscripten/")

# --- The system's own, loaded at run time and not shipped -------------------------
glass_component(system_libraries
  NAME "the system's C library and shared libraries"
  SYSTEM
  LINKED "\\.so(\\.[0-9]+)*$" "^/usr/lib/x86_64-linux-gnu/(S?crt1|crti|crtn)\\.o$"
         "^/usr/lib/x86_64-linux-gnu/lib(c|pthread|m|dl|rt)_nonshared\\.a$")
