# Drives the Windows configurations of this same source tree as sub-builds
# when the mingw-w64 cross compilers are installed:
#   <build>/windows    32-bit Windows (i686): the kit as it ships, Setup.exe,
#                      UnInstall.exe, Zipdll.dll and pkinova.dll, with the
#                      test helpers;
#   <build>/windows64  64-bit Windows (x86-64): pkinova.dll for 64-bit
#                      callers, shipped beside the kit, and the same programs
#                      and helpers, which the Wine suite runs where Wine
#                      cannot run 32-bit programs.
# KIT_WINDOWS_DIR and KIT_WINDOWS64_DIR name the folders of the sub-builds
# that are made (empty otherwise).
option(PKINOVA_WINDOWS "Cross-build the Windows programs with mingw-w64" ON)
find_program(KIT_MINGW32_CXX NAMES i686-w64-mingw32-g++-posix i686-w64-mingw32-g++)
find_program(KIT_MINGW64_CXX NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++)

set(KIT_WINDOWS_DIR "")
set(KIT_WINDOWS64_DIR "")
if(PKINOVA_WINDOWS)
  include(ExternalProject)
  function(kit_windows_sub_build target folder toolchain)
    ExternalProject_Add(${target}
      SOURCE_DIR ${CMAKE_SOURCE_DIR}
      BINARY_DIR ${folder}
      CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/${toolchain}
        -DCMAKE_BUILD_TYPE=Release
        -DPKINOVA_WERROR=${PKINOVA_WERROR}
      INSTALL_COMMAND ""
      BUILD_ALWAYS ON
      USES_TERMINAL_BUILD ON)
  endfunction()
  if(KIT_MINGW32_CXX)
    set(KIT_WINDOWS_DIR ${CMAKE_BINARY_DIR}/windows)
    kit_windows_sub_build(windows_kit ${KIT_WINDOWS_DIR} mingw-w64-i686.cmake)
  else()
    message(STATUS "i686-w64-mingw32 not found: the 32-bit Windows kit is not built")
  endif()
  if(KIT_MINGW64_CXX)
    set(KIT_WINDOWS64_DIR ${CMAKE_BINARY_DIR}/windows64)
    kit_windows_sub_build(windows_kit64 ${KIT_WINDOWS64_DIR} mingw-w64-x86_64.cmake)
  else()
    message(STATUS "x86_64-w64-mingw32 not found: the 64-bit Windows build is not made")
  endif()
endif()
