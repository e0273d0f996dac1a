# Fails when a source includes a header of a folder that its folder may not
# use (layers.cmake): each layer builds only on the layers below it, and a
# program never on another program's folder. Fails too where a source other
# than a main ends the process.
#
#   cmake -DSOURCE_DIR=<project> -DSTAMP=<file> -P check_layers.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

set(crossings "")
foreach(layer IN LISTS TOOLS_LAYERS)
  file(GLOB sources "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cc"
    "${SOURCE_DIR}/${layer}/*.inc")
  foreach(source IN LISTS sources)
    set(allowed ${MAY_USE_${layer}})
    if(source MATCHES "_test\\.cc$")
      list(APPEND allowed ${TESTS_MAY_ALSO_USE})
    endif()
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
    if(NOT layer STREQUAL "testing" AND NOT source MATCHES "(_test\\.cc|/main\\.cc)$"
       AND NOT shown IN_LIST MAY_END_THE_PROCESS)
      file(STRINGS "${source}" ends REGEX "(^|[^a-z_.])(exit|_Exit|_exit|quick_exit|abort)[ ]*\\(")
      foreach(line IN LISTS ends)
        string(STRIP "${line}" line)
        string(APPEND crossings "  ${shown}: ${line} (only a program's main ends the process)\n")
      endforeach()
    endif()
    file(STRINGS "${source}" includes REGEX "^#include \"[a-z_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" used "${line}")
      if(NOT used IN_LIST allowed)
        string(REPLACE ";" ", " allowed_text "${allowed}")
        string(APPEND crossings "  ${shown}: ${line} (${layer}/ may use ${allowed_text})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(crossings)
  message(FATAL_ERROR "Uses that cross the layers:\n${crossings}")
endif()
file(WRITE "${STAMP}" "")
