# Cross build with Debian's own cross compiler for one target, named by VEXLET_CROSS_TARGET (as
# scripts/cross-test passes it). Programs built for the target (the tests, the asset tools) run
# under qemu-user, and natively for i386, whose programs an x86_64 kernel runs itself.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VEXLET_CROSS_TARGET)

# The targets are listed once, in cross-targets beside this file (its header names the columns).
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/cross-targets" _targets REGEX "^[^# ]")
set(_found "")
foreach(_line IN LISTS _targets)
    string(REGEX REPLACE "[ \t]+" ";" _row "${_line}")
    list(GET _row 0 _name)
    if(_name STREQUAL "${VEXLET_CROSS_TARGET}")
        set(_found "${_row}")
    endif()
endforeach()
if(NOT _found)
    message(FATAL_ERROR "VEXLET_CROSS_TARGET names no target of cross-targets: '${VEXLET_CROSS_TARGET}'")
endif()
list(GET _found 2 _processor)
list(GET _found 3 _triple)
list(GET _found 4 _multiarch)
list(GET _found 5 _qemu)
list(GET _found 6 _flags)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${_processor})
set(CMAKE_C_COMPILER ${_triple}-gcc)
set(CMAKE_CXX_COMPILER ${_triple}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${_multiarch})
if(NOT _flags STREQUAL "-")
    set(CMAKE_C_FLAGS_INIT "${_flags}")
    set(CMAKE_CXX_FLAGS_INIT "${_flags}")
endif()
if(NOT _qemu STREQUAL "-")
    set(CMAKE_CROSSCOMPILING_EMULATOR ${_qemu})
endif()
# SDL's pkg-config file comes from the target's unpacked package (scripts/cross-test).
set(ENV{PKG_CONFIG_LIBDIR} "${CMAKE_CURRENT_LIST_DIR}/../../build-${VEXLET_CROSS_TARGET}/sysroot")
