# The Debian package, built from an ordinary build tree:
#   cd build && cpack -G DEB        -> wandeltag_<version>_<arch>.deb
# Maintainer and homepage are the support address and web page of the About box; the
# dependencies are read off the binaries by dpkg-shlibdeps.

set(CPACK_PACKAGE_NAME wandeltag)
set(CPACK_PACKAGE_VENDOR "Wandeltag")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Wandeltag Support <${WANDELTAG_SUPPORT_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rename files by their modification date and back")
set(CPACK_PACKAGE_DESCRIPTION [=[
Wandeltag works on all files of one directory and does one of two jobs: it
renames every file after its modification date and time, in one of six date
patterns, optionally followed by its old name and a fixed text; or it reads a
date and time out of every file name and writes it as the file's modification
time.
.
Both jobs show a preview, take a correction in seconds and ask before they
change anything. The package holds the desktop program (German interface) and
the command-line front end wandeltag-cli.]=])
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME wandeltag)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${WANDELTAG_WEB_PAGE}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# Debian wants a copyright file and, for a package without a Debian revision, changelog.gz
# in /usr/share/doc/<package>.
string(TIMESTAMP WANDELTAG_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
wandeltag_install_gzipped(${CMAKE_CURRENT_LIST_DIR}/changelog.in changelog
                          ${CMAKE_INSTALL_DATADIR}/doc/wandeltag)
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${WANDELTAG_GENERATED_DIR}/copyright @ONLY)
install(FILES ${WANDELTAG_GENERATED_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/wandeltag)

set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
