# Cross build for a Cortex-M7 microcontroller with no operating system, with
# Debian's arm-none-eabi compiler and its newlib C and libstdc++ libraries
# (the board side only: the armlet stays freestanding). The firmware runs on
# a board, or under qemu-system-arm's mps2-an500 machine (a Cortex-M7):
#
#   cmake -S . -B build-mcu -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-cortex-m7.cmake
#
# Thumb-2 code for the Cortex-M7 (hardware divide, DSP instructions), soft
# floating point: the engine is integer, and only the board's own messages
# (--stats) print a fraction. ./test.sh builds build-mcu/ and runs its tests;
# docs/mcu.md says more.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR cortex-m7)
set(TESSALO_MCU ON)

set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
set(CMAKE_ASM_COMPILER arm-none-eabi-gcc)
set(CMAKE_OBJCOPY arm-none-eabi-objcopy CACHE FILEPATH "objcopy of the cross binutils")
set(CMAKE_SIZE arm-none-eabi-size CACHE FILEPATH "size of the cross binutils")

set(TESSALO_MCU_FLAGS "-mcpu=cortex-m7 -mthumb -mfloat-abi=soft")
set(CMAKE_C_FLAGS_INIT "${TESSALO_MCU_FLAGS} -ffunction-sections -fdata-sections")
# The newlib headers declare fdopen, fileno and the like only for POSIX code.
# -Wno-psabi: GCC otherwise notes, for every std::sort over doubles in the board's
# bench, that such arguments are passed as since GCC 7.1; nothing built here
# links code of an older compiler, so the note says nothing about this build.
set(CMAKE_CXX_FLAGS_INIT
    "${TESSALO_MCU_FLAGS} -ffunction-sections -fdata-sections -D_GNU_SOURCE -Wno-psabi")
# No start files of the C library: the board's own start-up code
# (platform/mcu/startup.cpp) and linker script place and start everything.
set(CMAKE_EXE_LINKER_FLAGS_INIT "${TESSALO_MCU_FLAGS} -nostartfiles -Wl,--gc-sections")
# A test program's link would need the board's start-up code and linker script.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Programs built here are firmware images: the tests start them under
# qemu-system-arm through scripts/run-mcu.sh.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
