# The `kit` target: the installation kit as it ships, in <build>/kit, and
# its zip <build>/TessalyCRM-2.0-kit.zip. It holds
#   Setup.exe, Zipdll.dll      the 32-bit wizard and its unpacking library
#   License.txt                the agreement Setup shows (GBK, CR LF)
#   TessalySys.dl_             archive for the system directory: pkinova.dll
#   TessalyCRM.dl_             archive for the chosen drive: the application
#                              folder TessalyCRM with its four templates,
#                              their targets, abc.bat/unabc.bat templates
#                              and UnInstall.exe
#   x64/pkinova.dll            the library for 64-bit callers (not installed
#                              by Setup)
# The sample application's files live in kit/ of the source tree.
#
# `kit_x64_programs` lays out the same kit from the 64-bit build in
# <build>/kit-x64-programs, for the Wine suite where Wine cannot run 32-bit
# programs. It is not shipped.
find_program(KIT_ICONV_NATIVE iconv)
find_program(KIT_ZIP zip)
if(NOT KIT_ICONV_NATIVE OR NOT KIT_ZIP)
  message(STATUS "iconv or zip not found: the kit targets are not available")
  return()
endif()
find_package(Git QUIET)

function(kit_layout target programs library64 folder zip)
  add_custom_target(${target} ALL
    COMMAND ${CMAKE_COMMAND}
      -DSOURCE=${CMAKE_SOURCE_DIR}/kit
      -DPROGRAMS=${programs}
      -DLIBRARY64=${library64}
      -DSTAGE=${folder}-stage
      -DKIT=${folder}
      -DZIP=${zip}
      -DICONV=${KIT_ICONV_NATIVE}
      -DZIP_PROGRAM=${KIT_ZIP}
      -DGIT=${GIT_EXECUTABLE}
      -P ${CMAKE_SOURCE_DIR}/cmake/MakeKit.cmake
    COMMENT "Making the kit in ${folder}"
    VERBATIM)
endfunction()

if(KIT_WINDOWS_DIR)
  kit_layout(kit ${KIT_WINDOWS_DIR} "${KIT_WINDOWS64_DIR}" ${CMAKE_BINARY_DIR}/kit
    ${CMAKE_BINARY_DIR}/TessalyCRM-2.0-kit.zip)
  add_dependencies(kit windows_kit)
  if(TARGET windows_kit64)
    add_dependencies(kit windows_kit64)
  endif()
endif()
if(KIT_WINDOWS64_DIR)
  kit_layout(kit_x64_programs ${KIT_WINDOWS64_DIR} "" ${CMAKE_BINARY_DIR}/kit-x64-programs "")
  add_dependencies(kit_x64_programs windows_kit64)
endif()
