# SPDX-License-Identifier: Apache-2.0
# Debian packages, built with `cpack -G DEB` in the build directory:
#   libqxappclient1     the two shared libraries (the Runtime component)
#   libqxappclient-dev  headers, .so links, CMake and pkg-config files
#                       (the Development component)
#   qxappclient-tools   qxapp and its man page (the Tools component)
# Each holds /usr/share/doc/<package>/copyright, in the machine-readable
# format, and none has a run path: in /usr/lib/<arch> the loader finds the
# libraries by itself.
# The runtime package is named after the SONAME, so a later .so.2 can be
# installed beside it. Configure with -DCMAKE_INSTALL_PREFIX=/usr so that
# GNUInstallDirs picks the multiarch library directory.
set(CPACK_PACKAGE_NAME qxappclient)
set(CPACK_PACKAGE_VENDOR "QxAppClient developers")
# The maintainer field of the packages; a release sets its own.
set(QXAPPCLIENT_PACKAGE_CONTACT "QxAppClient developers <qxappclient@example.org>"
  CACHE STRING "Maintainer of the Debian packages")
set(CPACK_PACKAGE_CONTACT "${QXAPPCLIENT_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The first line of each package's description is PROJECT_DESCRIPTION.
set(CPACK_PACKAGE_DESCRIPTION
  "QXApplication names one protected application by a named identity, a
numbered identity or both, validates and compares them and fills the
session message that opens a network session. Ships with the EvEvent
support library it reports its failures through.")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_GENERATOR DEB)
set(CPACK_COMPONENTS_ALL Runtime Development)
if(QXAPPCLIENT_BUILD_TOOLS)
  list(APPEND CPACK_COMPONENTS_ALL Tools)
endif()
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libqxappclient${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
  "${CPACK_PACKAGE_DESCRIPTION}
.
This package holds the shared libraries.")
# Depends from the libraries' own DT_NEEDED entries (libc6, libstdc++6,
# libgcc-s1); libQxLib.so.1 is found in the package itself.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
# A shlibs file, so that packages linking the libraries depend on this one.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libqxappclient-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
  "${CPACK_PACKAGE_DESCRIPTION}
.
This package holds the headers, the CMake package QxAppClient and the
pkg-config file qxappclient.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
  "libqxappclient${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME qxappclient-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOLS_DESCRIPTION
  "${CPACK_PACKAGE_DESCRIPTION}
.
This package holds qxapp, which shows the session message a record fills
and the numbers it reads from a number string.")
# Any later 1.y of the libraries serves the tool as well.
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS
  "libqxappclient${PROJECT_VERSION_MAJOR} (>= ${PROJECT_VERSION})")
# libc6 and libstdc++6 from qxapp's own DT_NEEDED entries; the two libraries
# of this project, not yet installed while the package is made, are looked
# up in the build tree and stand in the line above.
set(CPACK_DEBIAN_TOOLS_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})

# The copyright file of each package. EXCLUDE_FROM_ALL: only a component
# install, which CPack makes, puts it in place; a plain cmake --install
# carries share/doc/QxAppClient/LICENSE instead.
configure_file(cmake/copyright.in ${PROJECT_BINARY_DIR}/copyright @ONLY)
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER ${component} upper)
  install(FILES ${PROJECT_BINARY_DIR}/copyright
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}
    COMPONENT ${component}
    EXCLUDE_FROM_ALL)
endforeach()

include(CPack)
