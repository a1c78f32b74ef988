# Installing: both programs in bin/; under share/ the desktop entry, the icons,
# the AppStream metadata, the manual pages, the sample decks and the package's
# copyright file and changelog. An installed
# window takes share/deckscour/ as its program folder (src/app/ProgramFolder.h).
include(GNUInstallDirs)

set(DECKSCOUR_DATA_DIR ${CMAKE_INSTALL_DATADIR}/deckscour)
set(DECKSCOUR_FULL_DATA_DIR ${CMAKE_INSTALL_FULL_DATADIR}/deckscour)
file(RELATIVE_PATH DECKSCOUR_DATA_FROM_PROGRAMS ${CMAKE_INSTALL_FULL_BINDIR} ${DECKSCOUR_FULL_DATA_DIR})
configure_file(${PROJECT_SOURCE_DIR}/cmake/InstallLayout.h.in ${PROJECT_BINARY_DIR}/generated/InstallLayout.h @ONLY)

set(DECKSCOUR_DIST_DIR ${PROJECT_SOURCE_DIR}/dist)
set(DECKSCOUR_DIST_BINARY_DIR ${PROJECT_BINARY_DIR}/dist)
configure_file(${DECKSCOUR_DIST_DIR}/${DECKSCOUR_APP_ID}.metainfo.xml.in
               ${DECKSCOUR_DIST_BINARY_DIR}/${DECKSCOUR_APP_ID}.metainfo.xml @ONLY)

# The manual pages are help2man's reading of each program's --help and
# --version, with the sections of dist/man/<program>.h2m added, so they say
# what the programs say. Compressed, as Debian installs them.
find_program(DECKSCOUR_HELP2MAN help2man REQUIRED)
set(DECKSCOUR_MAN_PAGES)
foreach(program IN ITEMS deckscour deckscour-find)
  if(program STREQUAL "deckscour")
    set(name "search the text of many presentations at once")
    configure_file(${DECKSCOUR_DIST_DIR}/man/${program}.h2m.in ${DECKSCOUR_DIST_BINARY_DIR}/man/${program}.h2m @ONLY)
  else()
    set(name "search the text of presentations from the command line")
    configure_file(${DECKSCOUR_DIST_DIR}/man/${program}.h2m ${DECKSCOUR_DIST_BINARY_DIR}/man/${program}.h2m COPYONLY)
  endif()
  set(page ${DECKSCOUR_DIST_BINARY_DIR}/man/${program}.1)
  add_custom_command(
    OUTPUT ${page} ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            ${DECKSCOUR_HELP2MAN} --no-info --section=1 --name=${name}
            --include=${DECKSCOUR_DIST_BINARY_DIR}/man/${program}.h2m --output=${page} $<TARGET_FILE:${program}>
    COMMAND gzip -9nkf ${page}
    DEPENDS ${program} ${DECKSCOUR_DIST_BINARY_DIR}/man/${program}.h2m
    COMMENT "Writing the manual page of ${program}"
    VERBATIM)
  list(APPEND DECKSCOUR_MAN_PAGES ${page}.gz)
endforeach()
add_custom_target(deckscour-man-pages ALL DEPENDS ${DECKSCOUR_MAN_PAGES})

install(TARGETS deckscour deckscour-find RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${DECKSCOUR_DIST_DIR}/${DECKSCOUR_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${DECKSCOUR_DIST_BINARY_DIR}/${DECKSCOUR_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${DECKSCOUR_DIST_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${DECKSCOUR_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Whatever make-samples writes beside the executable.
install(DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Samples DESTINATION ${DECKSCOUR_DATA_DIR})

# The package's copyright file and changelog, where Debian keeps them: the
# changelog compressed without a time stamp, so a rebuild gives the same bytes.
set(DECKSCOUR_DEB_RELEASE 1)
set(DECKSCOUR_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/deckscour)
configure_file(${DECKSCOUR_DIST_DIR}/debian/copyright.in ${DECKSCOUR_DIST_BINARY_DIR}/debian/copyright @ONLY)
configure_file(${DECKSCOUR_DIST_DIR}/debian/changelog.in ${DECKSCOUR_DIST_BINARY_DIR}/debian/changelog.Debian @ONLY)
add_custom_command(
  OUTPUT ${DECKSCOUR_DIST_BINARY_DIR}/debian/changelog.Debian.gz
  COMMAND gzip -9nkf ${DECKSCOUR_DIST_BINARY_DIR}/debian/changelog.Debian
  DEPENDS ${DECKSCOUR_DIST_BINARY_DIR}/debian/changelog.Debian
  COMMENT "Compressing the package changelog"
  VERBATIM)
add_custom_target(deckscour-package-docs ALL DEPENDS ${DECKSCOUR_DIST_BINARY_DIR}/debian/changelog.Debian.gz)
install(FILES ${DECKSCOUR_DIST_BINARY_DIR}/debian/copyright ${DECKSCOUR_DIST_BINARY_DIR}/debian/changelog.Debian.gz
        DESTINATION ${DECKSCOUR_DOC_DIR})

if(DECKSCOUR_TESTS)
  add_subdirectory(${DECKSCOUR_DIST_DIR} ${DECKSCOUR_DIST_BINARY_DIR})
endif()
