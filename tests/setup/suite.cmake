# Unit tests of the Windows programs' logic, run natively against in-memory
# fakes of the platform interfaces.
kit_test_suite(setup_tests setup unit setup_logic uninstall_logic shell_logic)
