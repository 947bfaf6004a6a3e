# The Debian package (cpack -G DEB, or scripts/package.sh): the programs, the
# libraries, the file types, icons and menu entries, installed below /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Orvane developers <orvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop companion of the Peregrix field gas chromatograph")
set(CPACK_PACKAGE_DESCRIPTION
  "Builds assays and sends them to the instrument, watches it live, receives its log of analyses, reviews and re-integrates stored analyses, prints reports and converts files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The Qt 6 runtime packages and the rest come from the programs' own links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "shared-mime-info, xdg-utils, fonts-dejavu-core")
# Libraries of the package itself are found by the programs' run path.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/data ${CMAKE_BINARY_DIR}/libs/quelio ${CMAKE_BINARY_DIR}/libs/print)
include(CPack)
