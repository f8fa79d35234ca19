# Many threads calling the library at once, each checking its results against
# the single-thread answers. Every configuration runs it briefly; the
# ThreadSanitizer configuration (PKINOVA_TSAN) runs it longer, and any race
# it reports fails the test.
if(PKINOVA_TSAN)
  set(stress_seconds 4)
else()
  set(stress_seconds 1)
endif()
file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_executable(threads_tests ${sources})
target_include_directories(threads_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(threads_tests PRIVATE pkinova_core OpenSSL::Crypto GTest::gtest_main)
target_compile_definitions(threads_tests PRIVATE KIT_STRESS_SECONDS=${stress_seconds})
gtest_discover_tests(threads_tests
  PROPERTIES LABELS "unit;threads"
             ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1"
  DISCOVERY_TIMEOUT 120)
