# glass_record_links(TARGET...): each program's link leaves the list of
# every file the linker read into it (objects and archive members, from the
# linker's trace) in ${CMAKE_BINARY_DIR}/links/TARGET.txt, for
# check_links.cmake to compare with what the download's notices credit.
# A launcher already set for links (the web build's) still runs, inside.
set(GLASS_LICENCES_DIR ${CMAKE_CURRENT_LIST_DIR})
function(glass_record_links)
  get_property(launcher GLOBAL PROPERTY RULE_LAUNCH_LINK)
  foreach(target ${ARGN})
    # Twice: GNU ld then prints the archive members it takes, not only the
    # archives it opens.
    target_link_options(${target} PRIVATE "-Wl,--trace,--trace")
    set_property(TARGET ${target} PROPERTY RULE_LAUNCH_LINK
      "sh ${GLASS_LICENCES_DIR}/record-link.sh ${CMAKE_BINARY_DIR}/links/${target}.txt ${launcher}")
  endforeach()
endfunction()
