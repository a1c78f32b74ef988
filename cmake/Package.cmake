# The .deb: CPack's DEB generator over the install rules (cmake/Install.cmake).
# dpkg-shlibdeps names the library packages the programs link. scripts/package
# builds it. No line of the description may start with a dot: dpkg would
# read it as a control statement of the description.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME deckscour)
set(CPACK_PACKAGE_VENDOR Quillmark)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_HOMEPAGE_URL ${DECKSCOUR_HOME_PAGE})
set(CPACK_PACKAGE_CONTACT "Quillmark Deckscour maintainers <${DECKSCOUR_SUPPORT_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "search the text of many presentations at once")
set(CPACK_PACKAGE_DESCRIPTION
    "Deckscour searches the text of many presentations at once: PowerPoint's .pptx
family (.pptx, .pptm, .ppsx, .ppsm, .potx, .potm), legacy .ppt and
OpenDocument .odp/.otp. It reads the files itself; no presentation
application is needed.

Build a list of files (by hand, from a folder tree, or by dragging them onto
the window), type a term or keep a list of terms, and get one row per
occurrence: the file, the slide number and the whole text of the shape that
holds it. Rows open at their slide, save as tab-separated text or copy to
the clipboard.

The package holds the window (deckscour), the command line
(deckscour-find) and a few sample decks.")
# The package installs where the build was configured to (scripts/package: /usr).
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/packages)

set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${DECKSCOUR_DEB_RELEASE})  # as the changelog says (cmake/Install.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Fonts with the widths of those decks name most (Calibri, Cambria, Arial,
# Times New Roman, Courier New), so that the slide viewer's text takes the
# room it takes in the deck. And libpq for the team store, which the
# programs load only when it is used, so dpkg-shlibdeps does not see it.
# Added to what dpkg-shlibdeps finds.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-crosextra-carlito, fonts-crosextra-caladea, fonts-liberation2, libpq5")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
