# Key material left behind: the library's calls run on a stack of the test's
# own while every block freed meanwhile is copied aside, and neither may hold
# a private key component or a symmetric key afterwards. free and realloc of
# the statically linked library are wrapped to see its C-style blocks too.
# Symbols are bound at load time: the lazy binder saves the vector registers
# on the stack, and a new thread starts with the registers of the thread that
# made the test's key.
kit_test_suite(keywipe_tests keywipe unit pkinova_core OpenSSL::Crypto)
target_link_options(keywipe_tests PRIVATE -Wl,--wrap=free -Wl,--wrap=realloc -Wl,-z,now)
