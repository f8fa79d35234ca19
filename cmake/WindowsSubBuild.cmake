# Drives the Windows configuration of this same source tree as a sub-build in
# <build>/windows when the mingw-w64 cross compiler is installed. The Wine test
# suite finds its programs there (KIT_WINDOWS_DIR).
option(PKINOVA_WINDOWS "Cross-build the Windows programs with mingw-w64" ON)
find_program(KIT_MINGW_CXX NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++)

set(KIT_WINDOWS_DIR "")
if(PKINOVA_WINDOWS AND KIT_MINGW_CXX)
  include(ExternalProject)
  set(KIT_WINDOWS_DIR ${CMAKE_BINARY_DIR}/windows)
  ExternalProject_Add(windows_kit
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${KIT_WINDOWS_DIR}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
      -DCMAKE_BUILD_TYPE=Release
      -DPKINOVA_WERROR=${PKINOVA_WERROR}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    USES_TERMINAL_BUILD ON)
elseif(PKINOVA_WINDOWS)
  message(STATUS "mingw-w64 not found: the Windows programs are not built")
endif()
