# Cross build for CMAKE_SYSTEM_PROCESSOR Linux with Debian's cross compiler, included by the
# toolchain file of each processor; programs built for the target (the tests, the asset tool) run
# through qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${CMAKE_SYSTEM_PROCESSOR}-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER ${CMAKE_SYSTEM_PROCESSOR}-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${CMAKE_SYSTEM_PROCESSOR}-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${CMAKE_SYSTEM_PROCESSOR})
# SDL's pkg-config file comes from the target's unpacked package (scripts/cross-test).
set(ENV{PKG_CONFIG_LIBDIR} "${CMAKE_CURRENT_LIST_DIR}/../../build-${CMAKE_SYSTEM_PROCESSOR}/sysroot")
