# SPDX-License-Identifier: Apache-2.0
# Debian packages, built with `cpack -G DEB` in the build directory:
#   libqxlib1           the stand-in support library libQxLib.so.1 (the
#                       StandIn component); it Provides libqxlib.so.1
#   libqxlib-dev        its headers and .so link (StandInDevelopment)
#   libqxappclient1     libqxappclient.so.1 (the Runtime component)
#   libqxappclient-dev  headers, the .so link, CMake and pkg-config files
#                       (the Development component)
#   qxappclient-tools   qxapp and its man page (the Tools component)
# and, when the build has debug information, a <package>-dbgsym beside each
# package with a binary (below).
# The stand-in has the SONAME of the maker's own support library, so it has
# packages of its own: libqxappclient1 depends on "libqxlib1 |
# libqxlib.so.1", which a machine with the maker's library satisfies with a
# package that provides libqxlib.so.1 (docs/installing.md).
# Each holds /usr/share/doc/<package>/copyright, in the machine-readable
# format, and changelog.gz, made from ChangeLog.md; none has a run path: in
# /usr/lib/<arch> the loader finds the libraries by itself. The runtime
# packages have a symbols and a shlibs file and an ldconfig trigger, and no
# maintainer scripts. Two builds of the same commit give the same bytes,
# wherever and whenever they run, and whichever of these packages the
# building machine has installed (SOURCE_DATE_EPOCH and the dependency
# lookup below; the path maps of QxTargets.cmake).
# A runtime package is named after its SONAME, so a later .so.2 can be
# installed beside it. Configure with -DCMAKE_INSTALL_PREFIX=/usr so that
# GNUInstallDirs picks the multiarch library directory.
set(CPACK_PACKAGE_NAME qxappclient)
set(CPACK_PACKAGE_VENDOR "QxAppClient developers")
# The maintainer field of the packages; a release sets its own.
set(QXAPPCLIENT_PACKAGE_CONTACT "QxAppClient developers <qxappclient@example.org>"
  CACHE STRING "Maintainer of the Debian packages")
set(CPACK_PACKAGE_CONTACT "${QXAPPCLIENT_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each package's description starts with its own synopsis line, below;
# an empty summary keeps CPack from putting PROJECT_DESCRIPTION before it.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(QX_PACKAGE_ABOUT
  "QXApplication names one protected application by a named identity, a
numbered identity or both, validates and compares them and fills the
session message that opens a network session.")
set(QX_STANDIN_ABOUT
  "libQxLib is the support library that libqxappclient reports its failures
through, as coded critical events (EvEvent). This is a stand-in for the
maker's support library, for machines without it: it writes each event to
standard error unless a handler is installed, and adds the handler
interface and the C event bridge, which the maker's library lacks.
A machine with the maker's library does not install it.")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
configure_file(cmake/CPackStripComment.cmake.in ${PROJECT_BINARY_DIR}/CPackStripComment.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_BINARY_DIR}/CPackStripComment.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_COMPONENTS_ALL StandIn StandInDevelopment Runtime Development)
# The runtime components, each with its library's target (the library is
# lib<target>.so.<major>), and all the components with binaries.
set(qx_runtime_components StandIn Runtime)
set(qx_runtime_targets QxLib qxappclient)
set(qx_binary_components ${qx_runtime_components})
set(qx_binary_targets ${qx_runtime_targets})
if(QXAPPCLIENT_BUILD_TOOLS)
  list(APPEND CPACK_COMPONENTS_ALL Tools)
  list(APPEND qx_binary_components Tools)
  list(APPEND qx_binary_targets qxapp)
endif()
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(QX_STANDIN_PACKAGE libqxlib1)
set(QX_STANDIN_VIRTUAL libqxlib.so.1)
set(CPACK_DEBIAN_STANDIN_PACKAGE_NAME ${QX_STANDIN_PACKAGE})
set(CPACK_DEBIAN_STANDIN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_STANDIN_PACKAGE_PROVIDES ${QX_STANDIN_VIRTUAL})
set(CPACK_DEBIAN_STANDIN_DESCRIPTION
  "stand-in EvEvent support library for libqxappclient
${QX_STANDIN_ABOUT}
.
This package holds the shared library libQxLib.so.1.")
set(CPACK_DEBIAN_STANDIN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_STANDINDEVELOPMENT_PACKAGE_NAME libqxlib-dev)
set(CPACK_DEBIAN_STANDINDEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_STANDINDEVELOPMENT_DESCRIPTION
  "stand-in EvEvent support library for libqxappclient - development files
${QX_STANDIN_ABOUT}
.
This package holds the headers events/evevent.h and events/evevent_c.h and
the libQxLib.so link.")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libqxappclient${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
  "application identity record for backup components - shared library
${QX_PACKAGE_ABOUT}
.
This package holds the shared library libqxappclient.so.1. It uses no more
of the support library libQxLib.so.1 than the maker's own provides, so it
runs beside that one or beside the stand-in of libqxlib1.")
# Depends from the libraries' own DT_NEEDED entries: libc6, libstdc++6,
# libgcc-s1, and the support library (below).
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libqxappclient-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
  "application identity record for backup components - development files
${QX_PACKAGE_ABOUT}
.
This package holds the headers, the libqxappclient.so link, the CMake
package QxAppClient and the pkg-config file qxappclient.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME qxappclient-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOLS_DESCRIPTION
  "qxapp, which shows what an application identity record sends
${QX_PACKAGE_ABOUT}
.
This package holds qxapp, which shows the session message a record fills,
the numbers it reads from a number string and what decides a comparison.
It reports through the stand-in's event handler, so it needs libqxlib1.")
# Depends of the tools from qxapp's DT_NEEDED entries too.
set(CPACK_DEBIAN_TOOLS_PACKAGE_SHLIBDEPS ON)

# The debug packages, when the build has debug information (RelWithDebInfo,
# or -g in the flags): <package>-dbgsym beside each package with a binary,
# made from the same build, with the binary's debug information under
# /usr/lib/debug/.build-id/ (cmake/CPackDebugInfo.cmake.in), where gdb,
# debuginfod and the other Debian tools find it by the build id; the
# packaged binary itself is stripped. CPack's own debuginfo packages are not
# used: their md5sums name the build directory's paths.
string(TOUPPER "${CMAKE_BUILD_TYPE}" qx_config)
if(" ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${qx_config}} " MATCHES " -g[0-9]? " AND
   QX_LIBRARY_TYPE STREQUAL SHARED)
  configure_file(cmake/CPackDebugInfo.cmake.in ${PROJECT_BINARY_DIR}/CPackDebugInfo.cmake @ONLY)
  foreach(component target IN ZIP_LISTS qx_binary_components qx_binary_targets)
    string(TOUPPER ${component} upper)
    set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
    list(APPEND CPACK_COMPONENTS_ALL ${component}Debug)
    install(CODE "set(qx_binary \"$<TARGET_FILE:${target}>\")
      include(\"${PROJECT_BINARY_DIR}/CPackDebugInfo.cmake\")"
      COMPONENT ${component}Debug EXCLUDE_FROM_ALL)
    set(CPACK_DEBIAN_${upper}DEBUG_PACKAGE_NAME ${package}-dbgsym)
    set(CPACK_DEBIAN_${upper}DEBUG_PACKAGE_SECTION debug)
    set(CPACK_DEBIAN_${upper}DEBUG_DESCRIPTION "debug symbols for ${package}
This package holds the debug information of the binaries of ${package},
found by their build ids.")
  endforeach()
endif()
unset(qx_config)

# The time of the packages: QX_SOURCE_DATE_EPOCH (QxSourceDate.cmake). CPack
# dates every file of the packages so; the changelog and the copyright year
# come from it.
include(${CMAKE_CURRENT_LIST_DIR}/QxSourceDate.cmake)
if(QX_SOURCE_DATE_EPOCH)
  configure_file(cmake/CPackProjectConfig.cmake.in
    ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake @ONLY)
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)
endif()
string(TIMESTAMP QX_PACKAGE_YEAR "%Y" UTC)
string(TIMESTAMP QX_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

# The Debian version. A dated newest entry of ChangeLog.md, such as
# "## 1.2.0 (2027-03-01)", is a release: PROJECT_VERSION. An "(unreleased)"
# one is a snapshot on the way to that release, whose version sorts before
# the release's, so that the release upgrades it:
# PROJECT_VERSION~dev+git<day of the commit>.<commit>, such as
# 1.2.0~dev+git20261219.36f5a83c1d2e, or PROJECT_VERSION~dev where neither is
# known. The library's own version (version(), the macros, pkg-config,
# CMake) is PROJECT_VERSION either way.
set(QXAPPCLIENT_SNAPSHOT_COMMIT "" CACHE STRING
  "Commit of an unreleased version, for its Debian version (empty: from git)")
set(QX_RELEASED OFF)
if(NOT QX_CHANGELOG_TOP MATCHES "^## [^ ]+ \\(unreleased\\)$")
  set(QX_RELEASED ON)
  set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
else()
  set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION}~dev)
  set(qx_commit "${QXAPPCLIENT_SNAPSHOT_COMMIT}")
  if(qx_commit STREQUAL "" AND Git_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=12 HEAD
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE qx_commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT qx_commit STREQUAL "" AND QX_SOURCE_DATE_EPOCH)
    string(TIMESTAMP qx_day "%Y%m%d" UTC)
    string(APPEND CPACK_DEBIAN_PACKAGE_VERSION "+git${qx_day}.${qx_commit}")
  endif()
  unset(qx_commit)
  unset(qx_day)
endif()
# The development packages go with the libraries of the same build.
set(CPACK_DEBIAN_STANDINDEVELOPMENT_PACKAGE_DEPENDS
  "${QX_STANDIN_PACKAGE} (= ${CPACK_DEBIAN_PACKAGE_VERSION})")
foreach(component IN LISTS qx_binary_components)
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}DEBUG_PACKAGE_DEPENDS
    "${CPACK_DEBIAN_${upper}_PACKAGE_NAME} (= ${CPACK_DEBIAN_PACKAGE_VERSION})")
endforeach()
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
  "${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME} (= ${CPACK_DEBIAN_PACKAGE_VERSION}), \
${CPACK_DEBIAN_STANDINDEVELOPMENT_PACKAGE_NAME} (= ${CPACK_DEBIAN_PACKAGE_VERSION})")

# The Debian changelog, from ChangeLog.md: one entry per "## VERSION" heading
# (the newest must be PROJECT_VERSION, and has the Debian version; an
# unreleased one is for the distribution UNRELEASED), one item per "- "
# line, wrapped to fit 80 columns, each entry dated as the packages are.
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
    set(distribution unstable)
    if(version STREQUAL "")
      set(version ${CPACK_DEBIAN_PACKAGE_VERSION})
      if(NOT QX_RELEASED)
        set(distribution UNRELEASED)
      endif()
    else()
      set(version ${CMAKE_MATCH_1})
    endif()
    string(APPEND QX_CHANGELOG "${CPACK_PACKAGE_NAME} (${version}) ${distribution}; urgency=medium\n")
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

# The runtime packages' control files beside control and md5sums:
#  - triggers: dpkg runs ldconfig once after all the packages of a run are
#    unpacked. CPack would write postinst and postrm scripts that call it
#    themselves, unless the extra control files name scripts of those names;
#    naming two that do not exist leaves them out (CPack skips a missing
#    file, with a "#missing file" warning for each); lintian, which
#    .ci/debian.sh runs, would report such scripts.
#  - shlibs: the dependency a package linked to the library gets, for tools
#    that read no symbols file.
#  - symbols: every exported symbol with the version that brought it, from
#    cmake/<package>.symbols; a symbol not yet there gets PROJECT_VERSION~
#    (abi/update.sh writes the files again, .ci/debian.sh fails while they
#    differ from the built libraries). Made by dpkg-gensymbols (dpkg-dev,
#    which CPack's shlibdeps needs as well) from the built libraries. The
#    version "X.Y.Z~" sorts before every snapshot of X.Y.Z and its release,
#    so that each of them satisfies what a program built against a snapshot
#    asks for. The support library's dependency is "libqxlib1 | libqxlib.so.1"
#    for the functions the maker's library has as well, and libqxlib1 alone
#    for those only the stand-in has (dependency template 1).
# dpkg-shlibdeps, which CPack runs for the Depends of the packages with
# binaries, looks the two libraries up in debian/roots/<package>/, a
# package tree of the library's SONAME link and its DEBIAN/symbols: found
# there first, they give the same Depends whether or not the building
# machine has these packages installed (from the tree, dpkg-shlibdeps reads
# this build's symbols file; from /usr/lib, the installed package's).
file(WRITE ${PROJECT_BINARY_DIR}/debian/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
find_program(QXAPPCLIENT_DPKG_GENSYMBOLS dpkg-gensymbols)
if(QX_LIBRARY_TYPE STREQUAL SHARED AND NOT QXAPPCLIENT_DPKG_GENSYMBOLS)
  message(STATUS "dpkg-gensymbols not found: the Debian runtime packages have no symbols file")
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "")
set(qx_shlibs_StandIn "${QX_STANDIN_PACKAGE} (>= ${PROJECT_VERSION}~) | ${QX_STANDIN_VIRTUAL}")
set(qx_shlibs_Runtime "${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME} (>= ${PROJECT_VERSION}~)")
foreach(component target IN ZIP_LISTS qx_runtime_components qx_runtime_targets)
  string(TOUPPER ${component} upper)
  set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  set(control ${PROJECT_BINARY_DIR}/debian/roots/${package}/DEBIAN)
  file(WRITE ${control}/shlibs "lib${target} ${PROJECT_VERSION_MAJOR} ${qx_shlibs_${component}}\n")
  set(CPACK_DEBIAN_${upper}_PACKAGE_CONTROL_EXTRA
    ${PROJECT_BINARY_DIR}/debian/triggers ${control}/shlibs
    ${PROJECT_BINARY_DIR}/debian/none/postinst ${PROJECT_BINARY_DIR}/debian/none/postrm)
  if(QX_LIBRARY_TYPE STREQUAL SHARED AND QXAPPCLIENT_DPKG_GENSYMBOLS)
    set(libdir ${PROJECT_BINARY_DIR}/debian/roots/${package}${CMAKE_INSTALL_FULL_LIBDIR})
    add_custom_command(OUTPUT ${control}/symbols
      COMMAND ${QXAPPCLIENT_DPKG_GENSYMBOLS}
        -p${package} -v${PROJECT_VERSION}~ -e$<TARGET_FILE:${target}>
        -I${PROJECT_SOURCE_DIR}/cmake/${package}.symbols -O${control}/symbols -c0 -q
      COMMAND ${CMAKE_COMMAND} -E make_directory ${libdir}
      COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:${target}>
        ${libdir}/$<TARGET_SONAME_FILE_NAME:${target}>
      DEPENDS ${target} ${PROJECT_SOURCE_DIR}/cmake/${package}.symbols
      WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/debian
      COMMENT "Writing the symbols file of ${package}"
      VERBATIM)
    add_custom_target(qx_debian_symbols_${package} ALL DEPENDS ${control}/symbols)
    list(APPEND CPACK_DEBIAN_${upper}_PACKAGE_CONTROL_EXTRA ${control}/symbols)
    list(APPEND CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${libdir})
  endif()
endforeach()
unset(qx_shlibs_StandIn)
unset(qx_shlibs_Runtime)
unset(qx_runtime_components)
unset(qx_runtime_targets)
unset(qx_binary_components)
unset(qx_binary_targets)

include(CPack)
