# The command-line tool end to end against openssl and GnuTLS certtool.
kit_test_suite(cli_interop_tests cli_interop interop pkinova_core)
if(TARGET cli_interop_tests)
  target_compile_definitions(cli_interop_tests PRIVATE KIT_CLI="$<TARGET_FILE:pkinova_cli>")
  add_dependencies(cli_interop_tests pkinova_cli)
endif()
