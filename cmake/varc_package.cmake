# The Debian package: `cpack -G DEB` in the build tree packs what `cmake --install`
# puts in place (the tool, its manual page and the README) under /usr, with the
# control fields below and the shared-library dependencies that dpkg-shlibdeps finds.

set(VARC_PACKAGE_MAINTAINER "varc maintainers <varc-maintainers@example.org>"
    CACHE STRING "The Maintainer field of the Debian package: name <address>")

set(CPACK_PACKAGE_NAME varc)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "VELK")
set(CPACK_PACKAGE_CONTACT ${VARC_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "librarian of VELK program libraries")
# The long description, one line of the control file per item.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "varc builds and maintains the program libraries (.ilf files) of the VELK"
  "database and application-development product. It adds files to a library,"
  "compiling plain-text sources of the product's command language into"
  "compiled members on the way in and storing files that are already in one of"
  "the product's binary forms as they are. It deletes members, lists the"
  "library's directory and extracts members into files.")
set(CPACK_STRIP_FILES ON)

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VARC_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
