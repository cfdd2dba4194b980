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

include(CPack)
