# End-to-end tests of Setup.exe and UnInstall.exe under Wine (label "wine").
# Registered when the Windows programs are cross-built (KIT_WINDOWS_DIR) and
# Wine and the xvfb package are installed. Each test process starts its own
# Xvfb with -displayfd, which picks a free display itself, so tests may run
# in parallel. Every test runs in a throwaway copy of a base prefix that the
# fixture test wine.prefix prepares once (<build>/wine-work); screenshots of
# the windows go to <build>/wine-screenshots.

option(KIT_REQUIRE_WINE "Fail the configuration when the Wine suite cannot be registered" OFF)
set(WINE_SUITE_WINDOWS_DIR "" CACHE PATH
  "Folder of a Windows build for the Wine suite to try (empty: this build's own sub-build)")
# The suite tries the 32-bit kit (<build>/windows) when this machine's Wine
# runs 32-bit programs, which needs Debian's wine32 and a kernel that runs
# 32-bit code; otherwise the 64-bit build of the same programs
# (<build>/windows64).
# A kernel without 32-bit support may still start 32-bit programs through a
# user-mode emulator registered with binfmt_misc (qemu-i386): Wine then runs,
# but far too slowly for the suite, which takes the 64-bit build unless
# WINE_SUITE_EMULATED_32BIT asks for the emulated run.
option(WINE_SUITE_EMULATED_32BIT "Run the 32-bit kit under Wine even through an emulator" OFF)
find_program(WINE_SUITE_WINE32 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
set(wine_suite_runs_32bit OFF)
set(wine32_emulated OFF)
file(GLOB binfmt_entries /proc/sys/fs/binfmt_misc/*)
foreach(entry IN LISTS binfmt_entries)
  if(NOT IS_DIRECTORY "${entry}" AND NOT entry MATCHES "/(register|status)$")
    file(STRINGS "${entry}" binfmt_lines REGEX "^(enabled|magic 7f454c46010101......................0300)")
    list(LENGTH binfmt_lines binfmt_matches)
    if(binfmt_matches EQUAL 2)
      set(wine32_emulated ON)
    endif()
  endif()
endforeach()
if(wine32_emulated AND NOT WINE_SUITE_EMULATED_32BIT)
  message(STATUS "32-bit programs run here only through an emulator: the Wine suite skips them")
elseif(WINE_SUITE_WINE32 AND KIT_WINDOWS_DIR)
  execute_process(COMMAND ${WINE_SUITE_WINE32} --version
    RESULT_VARIABLE wine32_result OUTPUT_QUIET ERROR_QUIET)
  if(wine32_result EQUAL 0)
    set(wine_suite_runs_32bit ON)
  endif()
endif()
set(wine_suite_windows_dir "${WINE_SUITE_WINDOWS_DIR}")
if(NOT wine_suite_windows_dir)
  if(wine_suite_runs_32bit)
    set(wine_suite_windows_dir "${KIT_WINDOWS_DIR}")
  else()
    set(wine_suite_windows_dir "${KIT_WINDOWS64_DIR}")
    if(KIT_WINDOWS_DIR)
      message(STATUS "Wine cannot run 32-bit programs here: the Wine suite tries the 64-bit build")
    endif()
  endif()
endif()
find_program(WINE_SUITE_WINE NAMES wine64 wine PATHS /usr/lib/wine)
find_program(WINE_SUITE_WINESERVER NAMES wineserver wineserver64 PATHS /usr/lib/wine)
find_program(WINE_SUITE_XVFB_RUN xvfb-run)
find_program(WINE_SUITE_XVFB Xvfb)
find_program(WINE_SUITE_IMPORT import)
find_program(WINE_SUITE_LOCALEDEF localedef)
find_program(WINE_SUITE_OPENSSL openssl REQUIRED)
find_package(ZLIB)

if(NOT wine_suite_windows_dir OR NOT WINE_SUITE_WINE OR NOT WINE_SUITE_WINESERVER
   OR NOT WINE_SUITE_XVFB_RUN OR NOT WINE_SUITE_XVFB OR NOT WINE_SUITE_IMPORT
   OR NOT WINE_SUITE_LOCALEDEF OR NOT ZLIB_FOUND)
  set(wine_suite_missing "Wine suite not registered: needs the Windows build, wine64, xvfb, "
                         "imagemagick, localedef and zlib")
  if(KIT_REQUIRE_WINE)
    message(FATAL_ERROR ${wine_suite_missing})
  endif()
  message(STATUS ${wine_suite_missing})
  return()
endif()

file(GLOB wine_suite_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_executable(wine_tests ${wine_suite_sources})
target_link_libraries(wine_tests PRIVATE GTest::gtest ZLIB::ZLIB)
target_compile_definitions(wine_tests PRIVATE
  WINE_SUITE_WINDOWS_DIR="${wine_suite_windows_dir}"
  WINE_SUITE_KIT_BITS=$<IF:$<BOOL:${wine_suite_runs_32bit}>,32,64>
  WINE_SUITE_LIBRARY32_DIR="$<$<BOOL:${wine_suite_runs_32bit}>:${KIT_WINDOWS_DIR}>"
  WINE_SUITE_LIBRARY64_DIR="${KIT_WINDOWS64_DIR}"
  WINE_SUITE_OPENSSL="${WINE_SUITE_OPENSSL}"
  WINE_SUITE_KIT_DIR="$<IF:$<BOOL:${wine_suite_runs_32bit}>,${CMAKE_BINARY_DIR}/kit,${CMAKE_BINARY_DIR}/kit-x64-programs>"
  WINE_SUITE_CLI="$<TARGET_FILE:pkinova_cli>"
  WINE_SUITE_WORK_DIR="${CMAKE_BINARY_DIR}/wine-work"
  WINE_SUITE_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/wine-screenshots"
  WINE_SUITE_WINE="${WINE_SUITE_WINE}"
  WINE_SUITE_WINESERVER="${WINE_SUITE_WINESERVER}"
  WINE_SUITE_XVFB="${WINE_SUITE_XVFB}"
  WINE_SUITE_IMPORT="${WINE_SUITE_IMPORT}"
  WINE_SUITE_LOCALEDEF="${WINE_SUITE_LOCALEDEF}")
add_dependencies(wine_tests pkinova_cli)
foreach(sub_build IN ITEMS windows_kit windows_kit64 kit kit_x64_programs)
  if(TARGET ${sub_build})
    add_dependencies(wine_tests ${sub_build})
  endif()
endforeach()

add_test(NAME wine.prefix COMMAND wine_tests --prepare-prefix)
set_tests_properties(wine.prefix PROPERTIES
  LABELS wine FIXTURES_SETUP wine_prefix TIMEOUT 300)

gtest_discover_tests(wine_tests
  TEST_PREFIX wine.
  PROPERTIES LABELS wine FIXTURES_REQUIRED wine_prefix TIMEOUT 300
  DISCOVERY_TIMEOUT 60)
