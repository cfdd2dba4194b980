# The Debian package: `cpack -G DEB` in the build folder packs the install
# tree under /usr. The libraries it needs are found by dpkg-shlibdeps (from
# dpkg-dev) in the built program; the font that the axis labels ask for is
# named here, since no library depends on it.
set(DEZORIR_PACKAGE_MAINTAINER "DEZorir developers <dezorir@example.org>"
    CACHE STRING "The Debian package's maintainer, as \"Name <address>\"")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dezorir)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "DEZorir developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for the phase space of the standard map")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DEZORIR_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-liberation2)
# The summary above is the first line of the package's description; this is
# the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "DEZorir draws orbits of the standard map (Chirikov-Taylor map),
J' = J + K sin theta, theta' = theta + J' (mod 2 pi), the simplest model of a
kicked rotor. Click a point of the plane and its orbit is drawn, one pel per
iterate, until you stop it; orbits pile up into a picture of regular islands,
invariant curves and chaotic seas. K can be set to any value from 0 to 10,
the view zoomed into island chains, a portrait of a grid of orbits drawn on
every core, and pictures saved as PNG files that record every orbit.
.
The same pictures can be rendered from the command line without a display.")

# The documents Debian's policy asks of every package, in
# share/doc/dezorir: the copyright file in the machine-readable form, made
# from LICENSE (its copyright line and its permission text), and the release
# notes of NEWS, kept in the form of a Debian changelog, as the changelog of
# a native package, gzipped as the manual page is.
set(LICENSE_FILE ${PROJECT_SOURCE_DIR}/LICENSE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LICENSE_FILE})
file(READ ${LICENSE_FILE} LICENSE_TEXT)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" LICENSE_COPYRIGHT "${LICENSE_TEXT}")
set(LICENSE_COPYRIGHT "${CMAKE_MATCH_1}")
string(FIND "${LICENSE_TEXT}" "Permission is hereby granted" PERMISSION_START)
if(LICENSE_COPYRIGHT STREQUAL "" OR PERMISSION_START LESS 0)
    message(FATAL_ERROR "LICENSE lacks the copyright line or the permission text of the MIT licence")
endif()
# In the copyright file the text is indented by one space, and an empty line
# is written as " .".
string(SUBSTRING "${LICENSE_TEXT}" ${PERMISSION_START} -1 LICENSE_PERMISSION)
string(STRIP "${LICENSE_PERMISSION}" LICENSE_PERMISSION)
string(REPLACE "\n\n" "\n.\n" LICENSE_PERMISSION "${LICENSE_PERMISSION}")
string(REPLACE "\n" "\n " LICENSE_PERMISSION "${LICENSE_PERMISSION}")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: DEZorir

Files: *
Copyright: @LICENSE_COPYRIGHT@
License: Expat

License: Expat
 @LICENSE_PERMISSION@
" @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/copyright DESTINATION share/doc/dezorir)

configure_file(${PROJECT_SOURCE_DIR}/NEWS ${CMAKE_BINARY_DIR}/changelog COPYONLY)
if(GZIP_PROGRAM)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
        COMMAND ${GZIP_PROGRAM} -9 -n -k -f ${CMAKE_BINARY_DIR}/changelog
        DEPENDS ${CMAKE_BINARY_DIR}/changelog)
    add_custom_target(package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
    install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION share/doc/dezorir)
else()
    install(FILES ${CMAKE_BINARY_DIR}/changelog DESTINATION share/doc/dezorir)
endif()

include(CPack)
