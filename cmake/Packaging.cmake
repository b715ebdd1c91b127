# Debian packages with CPack: `cpack -G DEB` in the build folder makes pavorik (the viewer,
# its launcher entry, icons and metainfo) and pavorik-demo (the loopback demo and the camera
# simulator). dpkg-shlibdeps finds what the programs link against. Each description's first
# line is its package's synopsis.
set(CPACK_PACKAGE_NAME pavorik)
set(CPACK_PACKAGE_VENDOR "${PAVORIK_DEVELOPER}")
set(CPACK_PACKAGE_CONTACT "${PAVORIK_CONTACT}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${PAVORIK_HOMEPAGE}")
set(CPACK_STRIP_FILES TRUE)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL pavorik demo)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PAVORIK_PACKAGE_NAME pavorik)
set(CPACK_DEBIAN_PAVORIK_DESCRIPTION
    "Viewer for ESP32 camera boards that stream JPEG frames over UDP
Finds the cameras on the computer's own network, shows the live pictures of one,
changes its picture settings and switches, restarts it and saves snapshots.")
set(CPACK_DEBIAN_DEMO_PACKAGE_NAME pavorik-demo)
set(CPACK_DEBIAN_DEMO_DESCRIPTION
    "Pavorik's window on a loopback network with simulated cameras
pavorik-demo opens the viewer with two simulated ESP32 cameras on 127.0.0.10 and
127.0.0.11; nothing leaves the computer. pavorik-camsim runs simulated cameras alone.")

include(CPack)
