# Build for 32-bit x86 Linux with the host's gcc -m32 (Debian's g++-multilib)
# against the i386 libraries of the multiarch tree (libssl-dev:i386,
# libgtest-dev:i386): the library and its unit tests on a target without
# 128-bit integers, so the arithmetic takes the portable double-limb path of
# the 32-bit Windows kit. Where the kernel runs no 32-bit code the test
# programs run under qemu-i386 user emulation (Debian's qemu-user).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

find_program(CMAKE_C_COMPILER NAMES gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES g++ REQUIRED)

# SSE2 instead of the x87 unit, as the Windows kit is built.
set(CMAKE_C_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")

# pkg-config (which FindOpenSSL asks first) reads the i386 .pc files.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# The 32-bit dynamic loader runs only where the kernel runs 32-bit programs;
# elsewhere CTest starts the tests through the emulator, which finds the i386
# loader and libraries under /.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  execute_process(COMMAND /lib/ld-linux.so.2 --version
    RESULT_VARIABLE i686_native_result OUTPUT_QUIET ERROR_QUIET)
  if(NOT i686_native_result EQUAL 0)
    find_program(I686_QEMU qemu-i386 REQUIRED)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${I686_QEMU} -L /)
  endif()
endif()
