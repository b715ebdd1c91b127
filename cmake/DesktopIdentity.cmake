# Who the program is on a Linux desktop. One reverse-DNS id names the launcher entry, the
# icons, the AppStream metainfo and the running program (QGuiApplication::setDesktopFileName),
# so that the desktop ties the window to its entry.
set(PAVORIK_APP_ID "com.korvane.pavorik" CACHE STRING "Reverse-DNS application id")
set(PAVORIK_DEVELOPER "Korvane" CACHE STRING "Who makes the program, as package and metainfo name it")
set(PAVORIK_CONTACT "Korvane <pavorik@korvane.example>" CACHE STRING "The package maintainer")
set(PAVORIK_LICENSE "LicenseRef-proprietary" CACHE STRING "SPDX expression of the program's license")
set(PAVORIK_HOMEPAGE "https://pavorik.example/" CACHE STRING "The program's web page")
set(PAVORIK_SCREENSHOT_URL "https://pavorik.example/source/raw/main/resources/screenshots" CACHE STRING
    "Where the screenshots of resources/screenshots are published, for the metainfo")
