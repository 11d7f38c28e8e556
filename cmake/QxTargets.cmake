# SPDX-License-Identifier: Apache-2.0
# Warnings are errors in our own targets only; consumers get none of them.
function(qx_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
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
