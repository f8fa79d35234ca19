# The installed tree and the Debian packages (label "packaging"): a consumer
# built against the installed library both through find_package and
# pkg-config, and the tool run from the unpacked packages.
if(PKINOVA_SANITIZE OR PKINOVA_FUZZ)
  return()
endif()
add_test(NAME packaging.install_and_deb
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/packaging_test.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}
          ${CMAKE_BINARY_DIR}/packaging-test)
set_tests_properties(packaging.install_and_deb PROPERTIES LABELS packaging TIMEOUT 600)
