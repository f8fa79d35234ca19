# Installing the library for Linux callers and packaging it for Debian.
#
# cmake --install <build> [--prefix P] puts
#   lib/<arch>/libpkinova.so.1.10.0, its SONAME link libpkinova.so.1 and the
#     development link libpkinova.so;
#   include/pkinova.h;
#   bin/pkinova, the command-line tool, which finds the library relative to
#     its own place (RUNPATH $ORIGIN/../lib/<arch>);
#   lib/<arch>/cmake/pkinova/ (find_package(pkinova) gives pkinova::pkinova);
#   lib/<arch>/pkgconfig/pkinova.pc;
#   share/man/man1/pkinova.1.gz, share/man/man3/pkinova.3.gz (doc/);
#   share/bash-completion/completions/pkinova;
#   share/doc/<package>/copyright (LICENSE) and changelog.gz for each package.
# cpack -G DEB (in <build>) makes three packages from the same rules:
# libpkinova1 (the library), libpkinova-dev (header, link, CMake package,
# pkg-config file, pkinova(3)) and pkinova-tools (the tool, pkinova(1), the
# completion).

# On Debian the library goes to the multiarch directory under every prefix,
# not only under /usr as GNUInstallDirs would choose: the packages come from
# these same rules (installed under /usr, Multi-Arch: same), and Debian's
# loader, pkg-config and CMake search lib/<arch> under /usr/local too.
# -DCMAKE_INSTALL_LIBDIR=lib still chooses otherwise.
if(CMAKE_LIBRARY_ARCHITECTURE AND EXISTS /etc/debian_version AND NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR})
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH
    "Object code libraries (LIBDIR)")
endif()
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
# The tool finds the library by its path relative to the tool, so that an
# install to any prefix runs without LD_LIBRARY_PATH.
file(RELATIVE_PATH pkinova_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set_target_properties(pkinova_cli PROPERTIES INSTALL_RPATH "$ORIGIN/${pkinova_bin_to_lib}")
# What ships is hardened as Debian builds its own packages: immediate
# binding behind a read-only relocation table, and glibc's checked string
# and memory functions in optimised builds (not under the sanitizers, which
# replace those functions themselves).
foreach(target pkinova pkinova_cli)
  target_link_options(${target} PRIVATE -Wl,-z,relro,-z,now)
endforeach()
if(NOT PKINOVA_SANITIZE AND NOT PKINOVA_TSAN AND NOT PKINOVA_FUZZ)
  foreach(target pkinova_objects pkinova_cli)
    target_compile_definitions(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  endforeach()
endif()
install(FILES ${CMAKE_SOURCE_DIR}/cli/pkinova-completion.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME pkinova COMPONENT tool)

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

# Every package carries the licence as its copyright file and the Debian
# changelog (gzip -9n: no name or time stamp, the same bytes every build).
set(PKINOVA_PACKAGES runtime libpkinova${PKINOVA_SOVERSION} development libpkinova-dev
  tool pkinova-tools)
find_program(PKINOVA_GZIP gzip REQUIRED)
set(pkinova_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${pkinova_changelog}
  COMMAND ${PKINOVA_GZIP} -9n -c ${CMAKE_SOURCE_DIR}/cmake/debian/changelog > ${pkinova_changelog}
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/debian/changelog
  VERBATIM)
add_custom_target(pkinova_changelog ALL DEPENDS ${pkinova_changelog})
while(PKINOVA_PACKAGES)
  list(POP_FRONT PKINOVA_PACKAGES component package)
  install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
    RENAME copyright COMPONENT ${component})
  install(FILES ${pkinova_changelog} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
    COMPONENT ${component})
endwhile()

# The symbols file of libpkinova1: every export of the interface, all there
# since 1.10.0, the first packaged version.
file(STRINGS ${CMAKE_SOURCE_DIR}/pkinova/pkinova.def pkinova_def_lines REGEX "@[0-9]+")
set(pkinova_symbols "libpkinova.so.${PKINOVA_SOVERSION} libpkinova${PKINOVA_SOVERSION} #MINVER#\n")
string(APPEND pkinova_symbols "* Build-Depends-Package: libpkinova-dev\n")
foreach(line IN LISTS pkinova_def_lines)
  string(REGEX REPLACE "^[ \t]*([A-Za-z0-9_]+).*" "\\1" name "${line}")
  string(APPEND pkinova_symbols " ${name}@Base 1.10.0\n")
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/packaging/symbols "${pkinova_symbols}")

set(CPACK_PACKAGE_NAME pkinova)
set(CPACK_PACKAGE_VENDOR Quorvane)
set(CPACK_PACKAGE_VERSION ${PKINOVA_VERSION})
set(CPACK_GENERATOR DEB)  # cmake --build <build> --target package
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_COMPONENTS_ALL runtime development tool)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# (The same as the signature of cmake/debian/changelog.)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quorvane TessalyCRM team <tessalycrm@quorvane.example>")
set(CPACK_DEBIAN_PACKAGE_SOURCE pkinova)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The tool's library comes from libpkinova1 (a component dependency); the
# dependency scan finds it in this build.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/pkinova)
# shlibs for the package that holds the shared object (the others hold none).
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
  ${CMAKE_BINARY_DIR}/packaging/symbols ${CMAKE_SOURCE_DIR}/cmake/debian/triggers)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libpkinova${PKINOVA_SOVERSION})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libpkinova-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_TOOL_PACKAGE_NAME pkinova-tools)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
set(CPACK_COMPONENT_TOOL_DEPENDS runtime)
# Descriptions: the first line is the package's synopsis.
set(pkinova_about "pkinova reads and writes X.509 certificates and their extensions,
certificate revocation lists, PKCS #10 and Netscape requests and PEM, makes
RSA keys of 1024 to 4096 bits, signs and verifies PKCS #1 v1.5 signatures
over MD2, MD5, SHA-1 and SHA-2 digests and seals IDEA envelopes, with a DER
engine of its own.")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "X.509, CRL and RSA library with a flat C interface
${pkinova_about}

This package holds the shared library.")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "X.509, CRL and RSA library with a flat C interface (development)
${pkinova_about}

This package holds the header, the development link, the CMake package
(find_package(pkinova)), the pkg-config file and the manual page pkinova(3).")
set(CPACK_DEBIAN_TOOL_DESCRIPTION "command-line tool for X.509 certificates, CRLs and RSA keys
The pkinova command makes RSA keys, issues certificates, PKCS #10 requests
and revocation lists, checks chains of certificates and revocation lists,
signs, verifies and seals files, converts between DER and PEM, and prints
certificates, lists, requests and keys field by field, all through the
pkinova library.
${pkinova_about}")
# Fields CPack does not write (Multi-Arch), and the library's loader cache
# refreshed by the ldconfig trigger instead of maintainer scripts: the
# packages are finished after CPack made them.
set(CPACK_PKINOVA_MULTI_ARCH
  "libpkinova${PKINOVA_SOVERSION}=same;libpkinova-dev=same;pkinova-tools=foreign")
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/DebianFinish.cmake)
# The packages are made from this build's own install rules only: the
# Windows sub-builds install nothing.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
include(CPack)
