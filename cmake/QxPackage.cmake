# SPDX-License-Identifier: Apache-2.0
# Debian packages, built with `cpack -G DEB` in the build directory:
#   libqxappclient1     the two shared libraries (the Runtime component)
#   libqxappclient-dev  headers, .so links, CMake and pkg-config files
#                       (the Development component)
#   qxappclient-tools   qxapp and its man page (the Tools component)
# Each holds /usr/share/doc/<package>/copyright, in the machine-readable
# format, and changelog.gz, made from ChangeLog.md; none has a run path: in
# /usr/lib/<arch> the loader finds the libraries by itself. The runtime
# package has a symbols file and an ldconfig trigger, and no maintainer
# scripts. Two builds of the same commit give the same bytes, wherever and
# whenever they run (SOURCE_DATE_EPOCH, below; the path maps of
# QxTargets.cmake).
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
configure_file(cmake/CPackStripComment.cmake.in ${PROJECT_BINARY_DIR}/CPackStripComment.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_BINARY_DIR}/CPackStripComment.cmake)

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

# The time of the packages: SOURCE_DATE_EPOCH when the environment gives it,
# else the time of the last commit, so that a rebuild of the same commit, in
# any directory, at any later time, gives the same files. CPack dates every
# file of the packages so; the changelog and the copyright year come from it.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(QX_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  find_package(Git QUIET)
  if(Git_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE QX_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE git_failed ERROR_QUIET)
    if(git_failed)
      unset(QX_SOURCE_DATE_EPOCH)
    endif()
  endif()
endif()
if(QX_SOURCE_DATE_EPOCH)
  # string(TIMESTAMP) reads the variable from the environment.
  set(ENV{SOURCE_DATE_EPOCH} "${QX_SOURCE_DATE_EPOCH}")
  configure_file(cmake/CPackProjectConfig.cmake.in
    ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake @ONLY)
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)
endif()
string(TIMESTAMP QX_PACKAGE_YEAR "%Y" UTC)
string(TIMESTAMP QX_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

# The Debian changelog, from ChangeLog.md: one entry per "## VERSION" heading
# (the newest must be PROJECT_VERSION), one item per "- " line, wrapped to
# fit 80 columns, each entry dated as the packages are.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/ChangeLog.md)
file(READ ${PROJECT_SOURCE_DIR}/ChangeLog.md changes)
# One list element a line: the list separator and the brackets, which
# would join elements, stand aside as control characters (one column each,
# as wrapping counts) until written.
string(ASCII 1 semicolon)
string(ASCII 2 open)
string(ASCII 3 close)
string(REPLACE ";" "${semicolon}" changes "${changes}")
string(REPLACE "[" "${open}" changes "${changes}")
string(REPLACE "]" "${close}" changes "${changes}")
string(REPLACE "\n" ";" changes "${changes}")
set(QX_CHANGELOG "")
set(version "")
set(trailer "\n -- ${QXAPPCLIENT_PACKAGE_CONTACT}  ${QX_PACKAGE_DATE}\n")
foreach(line IN LISTS changes)
  if(line MATCHES "^## ([0-9][^ ]*)")
    if(version STREQUAL "" AND NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
      message(FATAL_ERROR "ChangeLog.md starts with ${CMAKE_MATCH_1}, not ${PROJECT_VERSION}")
    endif()
    if(NOT version STREQUAL "")
      string(APPEND QX_CHANGELOG "${trailer}\n")
    endif()
    set(version ${CMAKE_MATCH_1})
    string(APPEND QX_CHANGELOG "${CPACK_PACKAGE_NAME} (${version}) unstable; urgency=medium\n")
  elseif(line MATCHES "^- (.*)" AND NOT version STREQUAL "")
    set(rest "${CMAKE_MATCH_1}")
    set(lead "  * ")
    string(APPEND QX_CHANGELOG "\n")
    while(NOT rest STREQUAL "")
      string(LENGTH "${rest}" length)
      if(length LESS_EQUAL 74)
        set(piece "${rest}")
        set(rest "")
      else()
        string(SUBSTRING "${rest}" 0 75 piece)
        string(FIND "${piece}" " " cut REVERSE)
        if(cut LESS_EQUAL 0)
          string(FIND "${rest}" " " cut)
        endif()
        if(cut LESS 0)
          set(piece "${rest}")
          set(rest "")
        else()
          string(SUBSTRING "${rest}" 0 ${cut} piece)
          math(EXPR cut "${cut} + 1")
          string(SUBSTRING "${rest}" ${cut} -1 rest)
        endif()
      endif()
      string(APPEND QX_CHANGELOG "${lead}${piece}")
      set(lead "\n    ")
    endwhile()
  endif()
endforeach()
if(version STREQUAL "")
  message(FATAL_ERROR "ChangeLog.md has no \"## ${PROJECT_VERSION}\" heading")
endif()
string(APPEND QX_CHANGELOG "\n${trailer}")
string(REPLACE "${semicolon}" ";" QX_CHANGELOG "${QX_CHANGELOG}")
string(REPLACE "${open}" "[" QX_CHANGELOG "${QX_CHANGELOG}")
string(REPLACE "${close}" "]" QX_CHANGELOG "${QX_CHANGELOG}")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog CONTENT "${QX_CHANGELOG}")
unset(changes)
unset(semicolon)
unset(open)
unset(close)
# Compressed as Debian wants it: at the highest level, with no name or time
# in the header.
add_custom_command(OUTPUT debian/changelog.gz
  COMMAND gzip -9nc changelog > changelog.gz
  DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/debian
  COMMENT "Compressing the Debian changelog")
add_custom_target(qx_debian_changelog ALL DEPENDS debian/changelog.gz)

# The copyright file and the changelog of each package. EXCLUDE_FROM_ALL:
# only a component install, which CPack makes, puts them in place; a plain
# cmake --install carries share/doc/QxAppClient/LICENSE instead.
configure_file(cmake/copyright.in ${PROJECT_BINARY_DIR}/copyright @ONLY)
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER ${component} upper)
  install(FILES ${PROJECT_BINARY_DIR}/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}
    COMPONENT ${component}
    EXCLUDE_FROM_ALL)
endforeach()

# The runtime package's control files beside control, md5sums and shlibs:
#  - triggers: dpkg runs ldconfig once after all the packages of a run are
#    unpacked. CPack would write postinst and postrm scripts that call it
#    themselves, unless the extra control files name scripts of those names;
#    naming two that do not exist leaves them out (CPack skips a missing
#    file); lintian, which .ci/debian.sh runs, would report such scripts.
#  - symbols: every exported symbol with the version that brought it, from
#    cmake/libqxappclient1.symbols; a symbol not yet there gets this
#    version. Made by dpkg-gensymbols (dpkg-dev, which CPack's shlibdeps
#    needs as well) from the built libraries.
file(WRITE ${PROJECT_BINARY_DIR}/debian/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
  ${PROJECT_BINARY_DIR}/debian/triggers
  ${PROJECT_BINARY_DIR}/debian/none/postinst ${PROJECT_BINARY_DIR}/debian/none/postrm)
find_program(QXAPPCLIENT_DPKG_GENSYMBOLS dpkg-gensymbols)
if(QX_LIBRARY_TYPE STREQUAL SHARED AND QXAPPCLIENT_DPKG_GENSYMBOLS)
  set(QX_SYMBOLS ${PROJECT_BINARY_DIR}/debian/symbols)
  add_custom_command(OUTPUT ${QX_SYMBOLS}
    COMMAND ${QXAPPCLIENT_DPKG_GENSYMBOLS}
      -p${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME} -v${PROJECT_VERSION}
      -e$<TARGET_FILE:qxappclient> -e$<TARGET_FILE:QxLib>
      -I${PROJECT_SOURCE_DIR}/cmake/libqxappclient1.symbols -O${QX_SYMBOLS} -c0 -q
    DEPENDS qxappclient QxLib ${PROJECT_SOURCE_DIR}/cmake/libqxappclient1.symbols
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/debian
    COMMENT "Writing the symbols file of ${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME}"
    VERBATIM)
  add_custom_target(qx_debian_symbols ALL DEPENDS ${QX_SYMBOLS})
  list(APPEND CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${QX_SYMBOLS})
elseif(QX_LIBRARY_TYPE STREQUAL SHARED)
  message(STATUS "dpkg-gensymbols not found: the Debian runtime package has no symbols file")
endif()
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
