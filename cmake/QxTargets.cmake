# SPDX-License-Identifier: Apache-2.0
# The build settings of our own targets: warnings, the path maps of a
# reproducible build and the hardening flags a distribution builds with.
# Consumers get none of them. Then qx_library, which defines one of the two
# installed libraries.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckPIESupported)

# Off unless asked for: a packager's next compiler must not fail the build on
# a warning we have never seen. CI and the developer presets turn it on.
option(QXAPPCLIENT_WERROR "Treat warnings in our own targets as errors" OFF)
# On, but never in a sanitizer or coverage build (the fuzz build is one of
# those): their runtimes and counters want the plain code.
option(QXAPPCLIENT_HARDEN
  "Stack protector, stack-clash and control-flow protection, _FORTIFY_SOURCE, full RELRO, PIE"
  ON)

# The user's own flags, which win: a hardening flag whose kind they already
# chose (-fno-stack-protector, -D_FORTIFY_SOURCE=2, -Wl,-z,lazy, ...) is left
# out rather than put after theirs.
string(TOUPPER "${CMAKE_BUILD_TYPE}" qx_config)
set(qx_user_flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${qx_config}}")
set(qx_user_link_flags "${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_SHARED_LINKER_FLAGS}")
unset(qx_config)

# The configurations that optimise.
set(qx_optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
set(QX_HARDEN_COMPILE_OPTIONS)
set(QX_HARDEN_LINK_OPTIONS)
foreach(flag IN ITEMS -fstack-protector-strong -fstack-clash-protection -fcf-protection)
  # The kind of flag: -fstack-protector-strong and -fno-stack-protector-all
  # are both of the kind "stack-protector".
  string(REGEX REPLACE "^-f([a-z]+-[a-z]+).*" "\\1" kind "${flag}")
  string(MAKE_C_IDENTIFIER "QX_HAVE${flag}" have)
  check_cxx_compiler_flag(${flag} ${have})
  if(${have} AND NOT qx_user_flags MATCHES "-f(no-)?${kind}")
    list(APPEND QX_HARDEN_COMPILE_OPTIONS ${flag})
  endif()
endforeach()

# _FORTIFY_SOURCE needs optimisation (glibc warns without it), so it goes
# with the optimised configurations only: level 3 where compiler and C
# library take it, else 2. A compiler that defines it by itself is told ours.
if(NOT qx_user_flags MATCHES "_FORTIFY_SOURCE")
  set(CMAKE_REQUIRED_QUIET ON)
  foreach(level IN ITEMS 3 2)
    set(CMAKE_REQUIRED_FLAGS "-O2 -Werror -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=${level}")
    check_cxx_source_compiles("#include <cstring>\nint main() { return 0; }" QX_HAVE_FORTIFY_${level})
    if(QX_HAVE_FORTIFY_${level})
      foreach(option IN ITEMS -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=${level})
        list(APPEND QX_HARDEN_COMPILE_OPTIONS "$<${qx_optimised}:${option}>")
      endforeach()
      break()
    endif()
  endforeach()
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_QUIET)
endif()

if(NOT qx_user_link_flags MATCHES "-z[, ]*(relro|norelro)")
  list(APPEND QX_HARDEN_LINK_OPTIONS "LINKER:-z,relro")
endif()
if(NOT qx_user_link_flags MATCHES "-z[, ]*(now|lazy)")
  list(APPEND QX_HARDEN_LINK_OPTIONS "LINKER:-z,now")
endif()

# Executables are position-independent, so that the loader can place them at
# random; CheckPIESupported makes CMake pass -pie when linking them.
check_pie_supported(LANGUAGES CXX)

# A release or package build names no path of the machine it was built on:
# the source and build directories are mapped to . and build (the build
# directory, checked first, may lie inside the source directory), so that two
# builds from two places give the same bytes. Debug builds keep the real
# paths for the debugger.
if(NOT qx_user_flags MATCHES "prefix-map")
  check_cxx_compiler_flag(-ffile-prefix-map=a=b QX_HAVE_FILE_PREFIX_MAP)
  if(QX_HAVE_FILE_PREFIX_MAP)
    set(QX_PREFIX_MAP_OPTIONS
      "$<${qx_optimised}:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>"
      "$<${qx_optimised}:-ffile-prefix-map=${PROJECT_BINARY_DIR}=build>")
  endif()
endif()
# The run paths of the build tree relative to $ORIGIN, too: an installed
# file has its run path rewritten, but the text of the old one stays in the
# file's string table, and with an absolute build path, its length would
# differ from one build directory to the next.
if(NOT DEFINED CMAKE_BUILD_RPATH_USE_ORIGIN)
  set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
endif()
unset(qx_user_flags)
unset(qx_user_link_flags)
unset(qx_optimised)

# qx_build_settings(TARGET): the build settings of each of our own targets:
# the warnings (errors with QXAPPCLIENT_WERROR), the path maps, and in a
# hardened build the hardening flags, with PIE for an executable.
function(qx_build_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic ${QX_PREFIX_MAP_OPTIONS})
  if(QXAPPCLIENT_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(NOT QXAPPCLIENT_HARDEN OR QXAPPCLIENT_SANITIZE OR QXAPPCLIENT_COVERAGE)
    return()
  endif()
  target_compile_options(${target} PRIVATE ${QX_HARDEN_COMPILE_OPTIONS})
  target_link_options(${target} PRIVATE ${QX_HARDEN_LINK_OPTIONS})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL EXECUTABLE)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
endfunction()

# A static library of ours brings the C++ runtime to a program linked by a C
# compiler, which, unlike the C++ one, does not add it by itself; a program
# linked as C++ gets it anyway. The runtime is what the C++ compiler links
# beyond what every C program gets (libstdc++ and libm with g++).
set(QX_CXX_RUNTIME ${CMAKE_CXX_IMPLICIT_LINK_LIBRARIES})
list(REMOVE_ITEM QX_CXX_RUNTIME c gcc gcc_s gcc_eh ${CMAKE_C_IMPLICIT_LINK_LIBRARIES})
list(FILTER QX_CXX_RUNTIME EXCLUDE REGEX "clang_rt|^-")
function(qx_cxx_runtime target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL STATIC_LIBRARY)
    foreach(lib IN LISTS QX_CXX_RUNTIME)
      target_link_libraries(${target} INTERFACE "$<$<LINK_LANGUAGE:C>:${lib}>")
    endforeach()
  endif()
endfunction()

# Exports from a shared library only what its version script lists, whatever
# the compiler emits beside the public interface. The version scripts are the
# one list of exports; .ci/abi.sh holds what they let through to abi/. A
# static library has no dynamic symbol table to restrict.
function(qx_export_map target map)
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL SHARED_LIBRARY)
    return()
  endif()
  target_link_options(${target} PRIVATE "LINKER:--version-script=${map}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()

# qx_library(NAME EXPORTS MAP SOURCES FILE... HEADERS FILE...): one of the two
# installed libraries, shared or static as QX_LIBRARY_TYPE says, also known
# as QxAppClient::NAME. Its sources are compiled with NAME_BUILDING defined
# (QXLIB_BUILDING, QXAPPCLIENT_BUILDING), which the headers' export macros
# read; its headers, relative to the source directory, are installed and
# included as <events/evevent.h>. MAP is its version script. Both libraries
# carry the project's version, and its major version as their SOVERSION.
function(qx_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "EXPORTS" "SOURCES;HEADERS")
  add_library(${name} ${QX_LIBRARY_TYPE} ${arg_SOURCES})
  add_library(QxAppClient::${name} ALIAS ${name})
  target_sources(${name} PUBLIC
    FILE_SET HEADERS BASE_DIRS ${PROJECT_SOURCE_DIR} FILES ${arg_HEADERS})
  string(TOUPPER "${name}_BUILDING" building)
  target_compile_definitions(${name} PRIVATE ${building})
  target_compile_features(${name} PUBLIC cxx_std_17)
  set_target_properties(${name} PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR} EXPORT_NAME ${name})
  qx_build_settings(${name})
  qx_export_map(${name} ${PROJECT_SOURCE_DIR}/${arg_EXPORTS})
endfunction()
