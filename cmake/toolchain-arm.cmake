# Cross build for 32-bit ARM Linux (hard-float EABI, Debian's armhf) with
# Debian's g++-arm-linux-gnueabihf. Libraries come from the armhf multiarch
# packages (/usr/lib/arm-linux-gnueabihf), which the cross compiler searches
# by itself; programs built here run under qemu-arm, which CMake puts in front
# of every test and of the build steps that run a program it made.
#
#   cmake -S . -B build-arm -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm.cmake -DTESSALO_WINDOW=OFF
#
# ./test-arm.sh installs what is needed and runs the whole thing.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(TESSALO_ARM_TRIPLE arm-linux-gnueabihf)

set(CMAKE_C_COMPILER ${TESSALO_ARM_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TESSALO_ARM_TRIPLE}-g++)
# find_package and find_library look in /usr/lib/arm-linux-gnueabihf, never
# in the build machine's /usr/lib/x86_64-linux-gnu.
set(CMAKE_LIBRARY_ARCHITECTURE ${TESSALO_ARM_TRIPLE})
# GCC notes every argument whose passing changed in GCC 7.1 (-Wpsabi): that
# matters only when linking with code built by older compilers, never here.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")
set(CMAKE_NM ${TESSALO_ARM_TRIPLE}-nm CACHE FILEPATH "nm of the cross binutils")
set(CMAKE_READELF ${TESSALO_ARM_TRIPLE}-readelf CACHE FILEPATH "readelf of the cross binutils")

# qemu-arm finds the armhf dynamic loader and C library where multiarch puts
# them (/lib/arm-linux-gnueabihf); without the multiarch C library it is
# pointed at the cross toolchain's own copy.
find_program(TESSALO_QEMU_ARM qemu-arm REQUIRED)
if(EXISTS /lib/ld-linux-armhf.so.3)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TESSALO_QEMU_ARM})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TESSALO_QEMU_ARM} -L /usr/${TESSALO_ARM_TRIPLE})
endif()
