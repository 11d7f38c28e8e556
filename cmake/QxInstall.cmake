# Installs the two libraries, the headers under include/qxappclient/ and the
# CMake package QxAppClient, so that a consumer writes
#   find_package(QxAppClient CONFIG REQUIRED)
#   target_link_libraries(app PRIVATE QxAppClient::qxappclient)
include(CMakePackageConfigHelpers)

set(QX_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/qxappclient)
set(QX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/QxAppClient)

target_include_directories(QxLib PUBLIC $<INSTALL_INTERFACE:${QX_INCLUDE_DIR}>)
target_include_directories(qxappclient PUBLIC $<INSTALL_INTERFACE:${QX_INCLUDE_DIR}>)

install(TARGETS QxLib qxappclient
  EXPORT QxAppClientTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  FILE_SET HEADERS DESTINATION ${QX_INCLUDE_DIR})

install(EXPORT QxAppClientTargets
  NAMESPACE QxAppClient::
  DESTINATION ${QX_CMAKE_DIR})

configure_package_config_file(cmake/QxAppClientConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QxAppClientConfig.cmake
  INSTALL_DESTINATION ${QX_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QxAppClientConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/QxAppClientConfig.cmake
  ${PROJECT_BINARY_DIR}/QxAppClientConfigVersion.cmake
  DESTINATION ${QX_CMAKE_DIR})
