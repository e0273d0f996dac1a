# Install rules and the release packages.
#
# `cmake --install` lays the programs and documents out as a system does:
# bin/ and share/doc/textpatch-tools/. A package is unpacked into a game
# folder instead, so with TOOLS_FLAT_INSTALL everything lands side by side, the
# guide becomes README.txt, and CPack makes the archive of that folder.
include(GNUInstallDirs)

if(NOT TOOLS_FLAT_INSTALL)
  install(TARGETS textpatch textcheck blockput RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
    ${PROJECT_SOURCE_DIR}/docs/guide.md
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/textpatch-tools)
  return()
endif()

install(TARGETS textpatch textcheck blockput RUNTIME DESTINATION .)

# Notepad on older Windows shows a text with bare line feeds as one line.
if(WIN32)
  set(package_newline CRLF)
else()
  set(package_newline UNIX)
endif()
configure_file(${PROJECT_SOURCE_DIR}/docs/guide.md ${PROJECT_BINARY_DIR}/package/README.txt
  @ONLY NEWLINE_STYLE ${package_newline})
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/package/LICENSE.txt
  @ONLY NEWLINE_STYLE ${package_newline})
install(FILES ${PROJECT_BINARY_DIR}/package/README.txt ${PROJECT_BINARY_DIR}/package/LICENSE.txt
  DESTINATION .)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(package_system win64)
  else()
    set(package_system win32)
  endif()
else()
  set(CPACK_GENERATOR TGZ)
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" package_system)
endif()
set(CPACK_PACKAGE_NAME textpatch-tools)
set(CPACK_PACKAGE_VENDOR "The textpatch tools authors")
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${package_system})
# The files sit at the archive's top, ready to be unpacked into the game folder.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
