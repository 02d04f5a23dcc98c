# `make package`: a Debian package of what the install rules lay out under /usr. Its dependencies are
# read from the program's linked libraries (dpkg-shlibdeps), so they follow whatever the build used.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrune)
set(CPACK_PACKAGE_VENDOR "The Kestrune developers")
set(CPACK_PACKAGE_CONTACT "The Kestrune developers <maintainers@kestrune.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "laptop temperatures, fans, power and connection quality in the tray")
# Wrapped by hand: Debian wants description lines under 80 columns.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Kestrune lives in the system tray and shows, every two seconds, every\n"
  "temperature sensor, the fans and the whole-system power of a laptop, grouped\n"
  "by component. Every thirty seconds it measures the quality of the internet\n"
  "connection: latency, jitter, loss, a verdict and a score.\n"
  "\n"
  "A drop-down panel gives the summary; a dashboard window adds a ten-minute\n"
  "history chart and a heat-map schematic of the machine. It reads the hardware\n"
  "sensors through hwmon, and can show a simulated laptop on any machine.\n")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/kestrune/kestrune)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The alerts go to the desktop's notification service. Every Debian desktop's own service provides this
# name, so the recommendation only brings one in where the session has none.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS notification-daemon)

include(CPack)
