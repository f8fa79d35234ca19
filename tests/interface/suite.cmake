# The shared library's surface: exported names against the module-definition
# file and the public header, and the header compiled as C.
add_library(pkinova_header_c STATIC ${CMAKE_CURRENT_LIST_DIR}/header_check.c)
target_include_directories(pkinova_header_c PRIVATE ${CMAKE_SOURCE_DIR}/pkinova/include)
set_target_properties(pkinova_header_c PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)
target_compile_options(pkinova_header_c PRIVATE -pedantic-errors)

kit_test_suite(interface_tests interface unit pkinova_header_c pkinova_core)
target_compile_definitions(interface_tests PRIVATE
  KIT_PKINOVA_LIBRARY="$<TARGET_FILE:pkinova>"
  KIT_PKINOVA_DEF="${CMAKE_SOURCE_DIR}/pkinova/pkinova.def"
  KIT_PKINOVA_HEADER="${CMAKE_SOURCE_DIR}/pkinova/include/pkinova.h")
add_dependencies(interface_tests pkinova)
