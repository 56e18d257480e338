# The Debian package (`make package`): CPack's DEB generator, the dependencies computed from
# the binaries by dpkg-shlibdeps. A package tree is configured with QZ_DEBIAN_DOCS=ON, which
# adds the copyright file and changelog that Debian's policy asks of every package.
set(QZ_MAINTAINER "Quizzatron developers <quizzatron@example.org>" CACHE STRING
    "Maintainer of the Debian package")
option(QZ_DEBIAN_DOCS "Install the Debian copyright file and changelog" OFF)
set(QZ_DEBIAN_RELEASE 1)

if(QZ_DEBIAN_DOCS)
  configure_file(debian/copyright ${_out}/doc/copyright @ONLY)
  configure_file(debian/changelog ${_out}/doc/changelog.Debian @ONLY)
  add_custom_command(OUTPUT ${_out}/doc/changelog.Debian.gz
    COMMAND ${QZ_GZIP} -9nf -k ${_out}/doc/changelog.Debian
    DEPENDS ${_out}/doc/changelog.Debian)
  add_custom_target(debian_docs ALL DEPENDS ${_out}/doc/changelog.Debian.gz)
  install(FILES ${_out}/doc/copyright ${_out}/doc/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quizzatron)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${QZ_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "robot that guesses what you have in mind")
# Lines of at most 79 characters: CPack writes them into the control file as they are.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Think of something, and the robot tries to guess it by asking yes/no questions."
  "When it fails, it asks what the thing was and learns from one English sentence"
  "that you type about it. Games are saved under a password and remembered later;"
  "a built-in game knows sports equipment."
  ""
  "An educational program of the MS-DOS era, on an emulated PC with its"
  "four-colour graphics and speaker, in a window or a terminal. The package also"
  "holds the disk's program copier and a tool that makes games from text.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QZ_DEBIAN_RELEASE})
# Debian keeps the programs of section games in /usr/games; these stay in bin/.
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QZ_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
