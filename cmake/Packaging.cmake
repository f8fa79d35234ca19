# Installing the library for Linux callers and packaging it for Debian.
#
# cmake --install <build> [--prefix P] puts
#   lib/<arch>/libpkinova.so.1.10.0, its SONAME link libpkinova.so.1 and the
#     development link libpkinova.so;
#   include/pkinova.h;
#   bin/pkinova, the command-line tool;
#   lib/<arch>/cmake/pkinova/ (find_package(pkinova) gives pkinova::pkinova);
#   lib/<arch>/pkgconfig/pkinova.pc.
# cpack -G DEB (in <build>) makes three packages from the same rules:
# libpkinova1 (the library), libpkinova-dev (header, link, CMake package,
# pkg-config file) and pkinova-tools (the tool).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The library's own version, the one Crypt_Get_Soft_Version reports.
set(PKINOVA_VERSION 1.10.0)
set(PKINOVA_SOVERSION 1)
set_target_properties(pkinova PROPERTIES VERSION ${PKINOVA_VERSION} SOVERSION ${PKINOVA_SOVERSION})

install(TARGETS pkinova EXPORT pkinovaTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${CMAKE_SOURCE_DIR}/pkinova/include/pkinova.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
install(TARGETS pkinova_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)

set(pkinova_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/pkinova)
install(EXPORT pkinovaTargets NAMESPACE pkinova:: DESTINATION ${pkinova_cmake_dir}
  COMPONENT development)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/pkinovaConfig.cmake.in
  ${CMAKE_BINARY_DIR}/packaging/pkinovaConfig.cmake INSTALL_DESTINATION ${pkinova_cmake_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/packaging/pkinovaConfigVersion.cmake
  VERSION ${PKINOVA_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/packaging/pkinovaConfig.cmake
  ${CMAKE_BINARY_DIR}/packaging/pkinovaConfigVersion.cmake
  DESTINATION ${pkinova_cmake_dir} COMPONENT development)
# The .pc file finds the prefix from its own place, so that it holds for any
# --prefix and for the packages alike.
file(RELATIVE_PATH PKINOVA_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${CMAKE_SOURCE_DIR}/cmake/pkinova.pc.in ${CMAKE_BINARY_DIR}/packaging/pkinova.pc
  @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/pkinova.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

set(CPACK_PACKAGE_NAME pkinova)
set(CPACK_PACKAGE_VENDOR Quorvane)
set(CPACK_PACKAGE_VERSION ${PKINOVA_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "X.509 certificates, CRLs, requests, RSA keys, signatures and envelopes behind a flat C interface")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_COMPONENTS_ALL runtime development tool)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quorvane TessalyCRM team")
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The tool's library comes from libpkinova1 (a component dependency); the
# dependency scan finds it in this build.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/pkinova)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libpkinova${PKINOVA_SOVERSION})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libpkinova-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_TOOL_PACKAGE_NAME pkinova-tools)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
set(CPACK_COMPONENT_TOOL_DEPENDS runtime)
# The packages are made from this build's own install rules only: the
# Windows sub-builds install nothing.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
include(CPack)
