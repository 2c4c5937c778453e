# The installed documentation and the two Debian packages (cpack, ./dev package):
#   tarnix      the "tool" component: Tarnix, its manual page and completion,
#               README, copyright
#   tarnix-sim  the "sim" component: the simulator library in the tool's private
#               library folder, quarnsim and its manual page
# Files other parts of the build install go into a package by their component.

# Each package's documentation folder carries its name (TARNIX_DOCDIR,
# TARNIX_SIM_DOCDIR: cmake/InstallFolders.cmake).

# The copyright file in Debian's machine-readable form, with the licence text
# taken from LICENSE (its text after the copyright line).
file(READ ${CMAKE_SOURCE_DIR}/LICENSE tarnix_license)
string(REGEX REPLACE "^.*Copyright \\(c\\) ([^\n]*)\n\n" "" tarnix_license_text "${tarnix_license}")
string(REGEX MATCH "Copyright \\(c\\) [^\n]*" tarnix_copyright_line "${tarnix_license}")
string(REGEX REPLACE "^Copyright \\(c\\) " "" tarnix_copyright_holder "${tarnix_copyright_line}")
string(STRIP "${tarnix_license_text}" tarnix_license_text)
string(REGEX REPLACE "\n\n" "\n.\n" tarnix_license_text "${tarnix_license_text}")
string(REGEX REPLACE "\n" "\n " tarnix_license_text "${tarnix_license_text}")
set(TARNIX_COPYRIGHT ${CMAKE_BINARY_DIR}/generated/copyright)
file(CONFIGURE OUTPUT ${TARNIX_COPYRIGHT} CONTENT "\
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Tarnix

Files: *
Copyright: ${tarnix_copyright_holder}
License: Expat
 ${tarnix_license_text}
")

install(FILES ${CMAKE_SOURCE_DIR}/README.md ${TARNIX_COPYRIGHT}
  DESTINATION ${TARNIX_DOCDIR} COMPONENT tool)
install(FILES ${TARNIX_COPYRIGHT} DESTINATION ${TARNIX_SIM_DOCDIR} COMPONENT sim)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnix)
set(CPACK_PACKAGE_VENDOR "The Tarnix developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL tool sim)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Tarnix developers <tarnix-devel@lists.tarnix.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies computed from the binaries (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME tarnix)
set(CPACK_DEBIAN_TOOL_DESCRIPTION "command-line tool for Corvane SAS RAID controllers
Tarnix maintains SAS RAID controllers of the Corvane family from the command
line: adapter settings, arrays and virtual drives, drives, enclosures,
batteries, the event log, background operations, security keys and firmware.
Each run carries one command; its output and exit code are meant for
administrators and scripts alike.

The tool reaches the controllers through the access library libquarnlib.so.
The package tarnix-sim provides a controller simulator in its place.")
# The tool runs as well with a controller's own access library: the simulator
# is offered, not pulled in (installed, it is the library the tool loads).
set(CPACK_DEBIAN_TOOL_PACKAGE_SUGGESTS tarnix-sim)

set(CPACK_DEBIAN_SIM_PACKAGE_NAME tarnix-sim)
set(CPACK_DEBIAN_SIM_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_SIM_DESCRIPTION "Corvane controller simulator for Tarnix
A simulated Corvane SAS RAID controller for practising with Tarnix and for
testing scripts without hardware. It keeps the controllers' firmware state in
a JSON file and answers the tool's requests as the firmware would.

This package installs the simulator as the access library in the tool's
private library folder, where only Tarnix finds it, and quarnsim, the program
that sets up and inspects the simulated controllers.")
set(CPACK_DEBIAN_SIM_PACKAGE_RECOMMENDS tarnix)

# Adjustments Debian expects of the staged files (compressed manual pages).
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageStaging.cmake)

include(CPack)
