# SPDX-License-Identifier: Apache-2.0
# Installs the two libraries, the headers under include/qxappclient/, the
# CMake package QxAppClient and the pkg-config file qxappclient.pc, so that a
# consumer writes
#   find_package(QxAppClient CONFIG REQUIRED)
#   target_link_libraries(app PRIVATE QxAppClient::qxappclient)
# or
#   c++ app.cpp $(pkg-config --cflags --libs qxappclient)
#
# Install components, which the Debian packages follow. The stand-in has
# components of its own, so that a machine with the maker's support library
# takes libqxappclient without it:
#   Runtime             libqxappclient.so.1.0.0 and its SONAME link
#   Development         appclient/ and netmsg/ headers, the libqxappclient.so
#                       link (or, in a static build, libqxappclient.a), CMake
#                       and pkg-config files
#   StandIn             libQxLib.so.1.0.0 and its SONAME link
#   StandInDevelopment  events/ headers, the libQxLib.so link (or libQxLib.a)
# Every installed file is relocatable, but qxappclient.pc under the prefix
# /usr (below): the CMake files find their prefix from their own location and
# qxappclient.pc from ${pcfiledir}.
include(CMakePackageConfigHelpers)

set(QX_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/qxappclient)
set(QX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/QxAppClient)
set(QX_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The file sets already put this directory on the include path of the
# installed targets, but only for consumers on CMake 3.23 or newer.
target_include_directories(QxLib PUBLIC $<INSTALL_INTERFACE:${QX_INCLUDE_DIR}>)
target_include_directories(qxappclient PUBLIC $<INSTALL_INTERFACE:${QX_INCLUDE_DIR}>)

# qx_install_rpath(TARGET DIR): gives TARGET, installed to DIR (relative to
# the prefix, or absolute), a RUNPATH relative to $ORIGIN that reaches the
# library directory, so that the installed tree works wherever it lies. A
# program that calls nothing of EvEvent itself does not link libQxLib
# (--as-needed drops it), and a program's RUNPATH serves only its own
# dependencies, so libqxappclient must find libQxLib by its own. A library
# directory where the linker looks anyway (/usr/lib/<arch> with the prefix
# /usr, as in the Debian packages) gets no run path. A CMAKE_INSTALL_RPATH
# given on the command line, even empty, is kept as it is.
function(qx_install_rpath target dir)
  if(DEFINED CMAKE_INSTALL_RPATH OR QX_LIBRARY_TYPE STREQUAL STATIC)
    return()
  endif()
  if(CMAKE_INSTALL_FULL_LIBDIR IN_LIST CMAKE_PLATFORM_IMPLICIT_LINK_DIRECTORIES OR
     CMAKE_INSTALL_FULL_LIBDIR IN_LIST CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES)
    return()
  endif()
  cmake_path(ABSOLUTE_PATH dir BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}")
  file(RELATIVE_PATH up "${dir}" "${CMAKE_INSTALL_FULL_LIBDIR}")
  if(up STREQUAL "")
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
  else()
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${up}")
  endif()
endfunction()
qx_install_rpath(qxappclient ${CMAKE_INSTALL_LIBDIR})

install(TARGETS QxLib
  EXPORT QxAppClientTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    COMPONENT StandIn
    NAMELINK_COMPONENT StandInDevelopment
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    COMPONENT StandInDevelopment
  FILE_SET HEADERS DESTINATION ${QX_INCLUDE_DIR}
    COMPONENT StandInDevelopment)
install(TARGETS qxappclient
  EXPORT QxAppClientTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    COMPONENT Runtime
    NAMELINK_COMPONENT Development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    COMPONENT Development
  FILE_SET HEADERS DESTINATION ${QX_INCLUDE_DIR}
    COMPONENT Development
  FILE_SET generated_headers DESTINATION ${QX_INCLUDE_DIR}
    COMPONENT Development)

# The licence travels with every installed tree (the Debian packages carry
# it as their copyright files instead).
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DOCDIR}
  COMPONENT Licence)

install(EXPORT QxAppClientTargets
  NAMESPACE QxAppClient::
  DESTINATION ${QX_CMAKE_DIR}
  COMPONENT Development)

# The same package from the build tree: point QxAppClient_DIR (or
# CMAKE_PREFIX_PATH) at the build directory.
export(EXPORT QxAppClientTargets
  NAMESPACE QxAppClient::
  FILE ${PROJECT_BINARY_DIR}/QxAppClientTargets.cmake)

configure_package_config_file(cmake/QxAppClientConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QxAppClientConfig.cmake
  INSTALL_DESTINATION ${QX_CMAKE_DIR}
  NO_SET_AND_CHECK_MACRO)
# The major version is the SONAME: 1.x consumers accept any 1.y.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QxAppClientConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/QxAppClientConfig.cmake
  ${PROJECT_BINARY_DIR}/QxAppClientConfigVersion.cmake
  DESTINATION ${QX_CMAKE_DIR}
  COMPONENT Development)

# qxappclient.pc names its prefix relative to its own directory, so the tree
# can move. Under /usr, where the system's own packages live and nothing
# moves, it names /usr itself, as the system's .pc files do: pkg-config then
# sees /usr/lib/<arch> as the system directory it is and leaves its -L out.
# An absolute CMAKE_INSTALL_LIBDIR or INCLUDEDIR cannot move; it is written
# as given.
if(IS_ABSOLUTE "${QX_PKGCONFIG_DIR}" OR CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(QX_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH QX_PC_UP "/prefix/${QX_PKGCONFIG_DIR}" "/prefix")
  string(REGEX REPLACE "/$" "" QX_PC_UP "${QX_PC_UP}")
  set(QX_PC_PREFIX "\${pcfiledir}/${QX_PC_UP}")
endif()
foreach(dir IN ITEMS LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(QX_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(QX_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
# The C++ runtime, for a program that links the static libraries with
# pkg-config --static through a C compiler.
list(TRANSFORM QX_CXX_RUNTIME PREPEND -l OUTPUT_VARIABLE QX_PC_LIBS_PRIVATE)
list(JOIN QX_PC_LIBS_PRIVATE " " QX_PC_LIBS_PRIVATE)
configure_file(cmake/qxappclient.pc.in ${PROJECT_BINARY_DIR}/qxappclient.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/qxappclient.pc
  DESTINATION ${QX_PKGCONFIG_DIR}
  COMPONENT Development)
