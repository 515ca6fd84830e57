# The Debian package: `cpack -G DEB` in the build folder. The libraries the
# program links come from dpkg-shlibdeps; what it loads at run time without
# linking (Qt's SVG image plugin and X11 platform plugin, the Japanese font) is
# named here.
set(CPACK_PACKAGE_NAME brellix)
set(CPACK_PACKAGE_VENDOR "Brellix")
set(CPACK_PACKAGE_CONTACT "Brellix developers <brellix@brellix.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "type into any application by keying Morse code")
set(CPACK_PACKAGE_DESCRIPTION
    "Brellix lets a person type into the focused application by keying Morse code on the Ctrl key, the Shift key or the left mouse button. Its windows are in Japanese.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, qt6-qpa-plugins, qt6-wayland, fonts-ipafont-gothic")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${BRELLIX_HOMEPAGE})
include(CPack)
