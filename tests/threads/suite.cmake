# Many threads calling the library at once, each checking its results against
# the single-thread answers: a short unit test in every configuration, and a
# longer run under ThreadSanitizer (PKINOVA_TSAN, label "threads"), where any
# race it reports makes the test program fail.
if(PKINOVA_TSAN)
  kit_test_suite(threads_tests threads threads pkinova_core OpenSSL::Crypto)
  target_compile_definitions(threads_tests PRIVATE KIT_STRESS_SECONDS=4)
else()
  kit_test_suite(threads_tests threads unit pkinova_core OpenSSL::Crypto)
endif()
