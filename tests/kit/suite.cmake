# The kit's own checks: the portable double-limb steps against the 128-bit
# ones, the exports of the Windows builds' pkinova.dll, and the version
# resources, manifests and stripped debug information of the shipped images
# (skipped for a Windows build that is not made).
find_program(KIT_OBJDUMP objdump)
kit_test_suite(kit_tests kit unit pkinova_core)
target_compile_definitions(kit_tests PRIVATE
  KIT_WINDOWS_DIR="${KIT_WINDOWS_DIR}"
  KIT_WINDOWS64_DIR="${KIT_WINDOWS64_DIR}"
  KIT_OBJDUMP="${KIT_OBJDUMP}")
foreach(sub_build IN ITEMS windows_kit windows_kit64)
  if(TARGET ${sub_build})
    add_dependencies(kit_tests ${sub_build})
  endif()
endforeach()
