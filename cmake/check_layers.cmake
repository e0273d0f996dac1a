# Fails when a source includes a header of a folder that its folder may not
# use (layers.cmake): each layer builds only on the layers below it, and a
# program never on another program's folder.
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
    file(STRINGS "${source}" includes REGEX "^#include \"[a-z_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" used "${line}")
      if(NOT used IN_LIST allowed)
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
        string(REPLACE ";" ", " allowed_text "${allowed}")
        string(APPEND crossings "  ${shown}: ${line} (${layer}/ may use ${allowed_text})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(crossings)
  message(FATAL_ERROR "Includes that cross the layers:\n${crossings}")
endif()
file(WRITE "${STAMP}" "")
