# SPDX-License-Identifier: Unlicense
# The Debian package: `cpack -G DEB` in the build folder makes quobble_<version>_<arch>.deb from the install rules.
set(CPACK_PACKAGE_NAME quobble)
set(CPACK_PACKAGE_VENDOR "Orvalin")
set(CPACK_PACKAGE_CONTACT "Orvalin <${QUOBBLE_CONTACT_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "count the seconds you spend waiting for the computer")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Quobble measures how much of your time goes into waiting for the computer.\n"
    "A tiny always-on-top tool window holds one big button: hold it down while\n"
    "you wait, let go when the computer is done. Quobble shows the wasted and the\n"
    "total time, the wasted share as a percentage, and a bar that turns light\n"
    "yellow once the share reaches your limit.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://${QUOBBLE_WEB_HOST}/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_PACKAGE_NAME quobble)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds the Qt and C++ libraries the program links. Two run-time needs it cannot see: the platform
# plugins Qt loads at start-up, and the metric-compatible faces the forms' fonts are substituted with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation")
# A pure Wayland session (no XWayland) needs Qt's Wayland plugin to show the window at all; links and Open Folder go
# through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, xdg-utils")

include(CPack)
