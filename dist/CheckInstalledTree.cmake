# Installs the build into STAGE_DIR and checks what a package of it holds:
# exactly the expected files, and the installed programs working from there.
# cmake -D BUILD_DIR=... -D STAGE_DIR=... -D APP_ID=... -D VERSION=... -P CheckInstalledTree.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${STAGE_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${STAGE_DIR}
                OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

set(expected
    bin/deckscour
    bin/deckscour-find
    share/applications/${APP_ID}.desktop
    share/metainfo/${APP_ID}.metainfo.xml
    share/icons/hicolor/scalable/apps/${APP_ID}.svg
    share/man/man1/deckscour.1.gz
    share/man/man1/deckscour-find.1.gz
    share/doc/deckscour/copyright
    share/doc/deckscour/changelog.Debian.gz)
foreach(size IN ITEMS 16 32 48 64 128 256)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
endforeach()
file(GLOB samples RELATIVE ${STAGE_DIR} ${STAGE_DIR}/share/deckscour/Samples/*)
if(NOT samples)
  message(SEND_ERROR "no sample decks in share/deckscour/Samples")
endif()
list(APPEND expected ${samples})

file(GLOB_RECURSE installed RELATIVE ${STAGE_DIR} ${STAGE_DIR}/*)
foreach(file IN LISTS expected)
  if(NOT file IN_LIST installed)
    message(SEND_ERROR "not installed: ${file}")
  endif()
endforeach()
foreach(file IN LISTS installed)
  if(NOT file IN_LIST expected)
    message(SEND_ERROR "installed but not expected: ${file}")
  endif()
endforeach()

# Runs an installed program; fails unless it exits with `want_status` and its
# output matches `want_output`.
function(expect_run want_status want_output)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status STREQUAL want_status OR NOT out MATCHES "${want_output}")
    message(SEND_ERROR "${ARGN}: exit status ${status}, output:\n${out}${err}")
  endif()
endfunction()

# --version and --help answer without a display.
expect_run(0 "^deckscour-find \\(Deckscour\\) ${VERSION}\n$" ${STAGE_DIR}/bin/deckscour-find --version)
expect_run(0 "^deckscour \\(Deckscour\\) ${VERSION}\n$" ${STAGE_DIR}/bin/deckscour --version)
expect_run(0 "^Usage: deckscour " ${STAGE_DIR}/bin/deckscour --help)
# The demonstration term is found in the installed sample decks.
expect_run(0 "/share/deckscour/Samples/[^\t]+\\.pptx\t[0-9]+\t[^\n]*Training path"
           ${STAGE_DIR}/bin/deckscour-find "Training path" ${STAGE_DIR}/share/deckscour/Samples)
