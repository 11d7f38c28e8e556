# SPDX-License-Identifier: Apache-2.0
# cmake -DBUILD_DIR=<dir> -P subproject_contained.cmake, where <dir> is the
# build of examples/consumer with the library as its subdirectory: fails if
# the library, as a subproject, installed anything, set up CPack, or built
# its tests or tools.
set(probe ${BUILD_DIR}/install-probe)
file(REMOVE_RECURSE ${probe})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${probe}
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
foreach(made IN ITEMS install-probe CPackConfig.cmake qxappclient/tests qxappclient/tools)
  if(EXISTS ${BUILD_DIR}/${made})
    message(FATAL_ERROR "the library as a subproject made ${BUILD_DIR}/${made}")
  endif()
endforeach()
