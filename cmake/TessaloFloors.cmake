# The armlet's floors, one static library each, from the ground up:
#   tessalo_runtime     runtime/            heap, standard routines, ArmletEnv
#   tessalo_resources   resources/          archive reader, decompressor, TGA
#   tessalo_engine      engine/*/           math < raster < render < mesh
#   tessalo_demo        demo/               the demo application (ArmletMain)
# Each library holds only its own floor's sources and depends PUBLIC on the
# floor below, so a program linking a floor gets the floors beneath it in
# link order, each searched after the ones above it. A floor that uses or
# includes anything of a floor above fails the build's floor check
# (armlet_floors), named, before any program links. `armlet` is the whole
# application: what enginedemo, the tools, the tests and the benchmarks link.
#
# The same floors compiled as raw image code (tessalo_<floor>_image) and the
# image start (tessalo_image_start: the image's entry and the memory routines
# the compiler may call) are made when the processor can run raw images.

include(${CMAKE_CURRENT_LIST_DIR}/TessaloFloorRules.cmake)

set(tessalo_floors runtime resources engine demo)
set(tessalo_floor_dirs_runtime runtime)
set(tessalo_floor_dirs_resources resources)
set(tessalo_floor_dirs_engine engine/math engine/render engine/raster engine/mesh)
set(tessalo_floor_dirs_demo demo)

# The engine's own floors, lowest first: each is a library of its own for
# the floor check, and the engine library is made of their objects (in the
# order of one glob over the four folders).
set(tessalo_engine_floors math raster render mesh)

set(below)
set(checked)
set(TESSALO_FLOOR_OBJECTS)  # every floor's objects, for the armlet's tests
foreach(floor IN LISTS tessalo_floors)
  if(floor STREQUAL "engine")
    foreach(part IN LISTS tessalo_engine_floors)
      tessalo_floor(tessalo_engine_${part} ROOT ${PROJECT_SOURCE_DIR} DIRS engine/${part})
      list(APPEND checked ${part}=tessalo_engine_${part})
    endforeach()
    set(parts)
    foreach(dir IN LISTS tessalo_floor_dirs_engine)
      string(REPLACE "engine/" "" part ${dir})
      list(APPEND parts $<TARGET_OBJECTS:tessalo_engine_${part}>)
    endforeach()
    list(SORT parts)
    add_library(tessalo_engine STATIC ${parts})
    set_target_properties(tessalo_engine PROPERTIES LINKER_LANGUAGE CXX)
    target_include_directories(tessalo_engine PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
    target_link_libraries(tessalo_engine PUBLIC ${below})
  else()
    tessalo_floor(tessalo_${floor} ROOT ${PROJECT_SOURCE_DIR} DIRS ${tessalo_floor_dirs_${floor}}
                  BELOW ${below})
    list(APPEND checked ${floor}=tessalo_${floor})
    list(APPEND parts $<TARGET_OBJECTS:tessalo_${floor}>)
  endif()
  list(APPEND TESSALO_FLOOR_OBJECTS ${parts})
  set(parts)
  set_target_properties(tessalo_${floor} PROPERTIES EXPORT_NAME ${floor})
  add_library(Tessalo::${floor} ALIAS tessalo_${floor})
  set(below tessalo_${floor})
endforeach()

add_library(armlet INTERFACE)
target_link_libraries(armlet INTERFACE tessalo_demo)
# The floors are checked where the build can run the host's nm on them.
if(NOT TESSALO_MCU AND NOT EMSCRIPTEN)
  tessalo_check_floors(armlet_floors ROOT ${PROJECT_SOURCE_DIR} FLOORS ${checked})
  # Whatever links the armlet waits for the check.
  add_dependencies(armlet armlet_floors)
endif()

# ---- Raw image code -------------------------------------------------------------
# The floors once more as the code of "Armlet.raw", for armlethost: compiled
# with the armlet's options less the sanitizers (the image links no run-time
# library), plus:
#   -fPIE -fvisibility=hidden  code reaches its data relative to the
#                              instruction pointer; address words in data are
#                              listed for the entry to fix at run time
#   no unwind tables           nothing in the image unwinds
# On 32-bit ARM the image is compiled in ARM state (-marm; the toolchain's
# default is Thumb-2): the host calls the image's first byte through a plain
# function pointer, and a branch to an even address enters ARM state, so an
# ARM entry needs no interworking bit on the host's side (a Thumb entry would
# have to be called at its address + 1, and armletimage refuses any entry
# other than address 0). The link options are those of one piece at address
# 0 with no C library, no start files and nothing imported; the linker script
# (cmake/armlet_image.ld) is added by tessalo_add_raw_image.
set(TESSALO_RAW_IMAGES OFF)
if(NOT TESSALO_MCU AND NOT EMSCRIPTEN
   AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|aarch64|arm64|arm.*)$")
  set(TESSALO_RAW_IMAGES ON)
elseif(NOT TESSALO_MCU AND NOT EMSCRIPTEN)
  message(STATUS "Armlet.raw: no image for processor ${CMAKE_SYSTEM_PROCESSOR}")
endif()

if(TESSALO_RAW_IMAGES)
  set(TESSALO_IMAGE_ONLY_OPTIONS -fPIE -fvisibility=hidden -fno-asynchronous-unwind-tables
                                 -fno-unwind-tables -fno-plt)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
    list(APPEND TESSALO_IMAGE_ONLY_OPTIONS -marm)
  endif()
  # The build's own options (warnings), less the sanitizers.
  get_directory_property(TESSALO_IMAGE_BUILD_OPTIONS COMPILE_OPTIONS)
  list(FILTER TESSALO_IMAGE_BUILD_OPTIONS EXCLUDE REGEX "sanitize")
  set(TESSALO_IMAGE_CODE_OPTIONS ${TESSALO_IMAGE_BUILD_OPTIONS} ${ARMLET_FLAGS} ${TESSALO_IMAGE_ONLY_OPTIONS})

  set(TESSALO_IMAGE_LINK_OPTIONS -static-pie -nostdlib -nostartfiles -Wl,--no-dynamic-linker
      -Wl,-z,norelro -Wl,-z,noseparate-code -Wl,-z,noexecstack -Wl,--build-id=none
      -Wl,--hash-style=gnu -Wl,--no-undefined)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -Wl,--no-warn-rwx-segments TESSALO_HAS_NO_WARN_RWX)
  if(TESSALO_HAS_NO_WARN_RWX)
    list(APPEND TESSALO_IMAGE_LINK_OPTIONS -Wl,--no-warn-rwx-segments)  # one writable, runnable piece by design
  endif()

  set(below)
  set(checked)
  foreach(floor IN LISTS tessalo_floors)
    tessalo_floor(tessalo_${floor}_image ROOT ${PROJECT_SOURCE_DIR} DIRS ${tessalo_floor_dirs_${floor}}
                  BELOW ${below} IMAGE)
    set_target_properties(tessalo_${floor}_image PROPERTIES EXPORT_NAME ${floor}_image)
    add_library(Tessalo::${floor}_image ALIAS tessalo_${floor}_image)
    list(APPEND checked ${floor}=tessalo_${floor}_image)
    set(below tessalo_${floor}_image)
  endforeach()
  # The image start (runtime/raw/) comes after the ground floor: the floors'
  # memory copies and, on 32-bit ARM, divisions are its routines.
  target_link_libraries(tessalo_runtime_image PUBLIC tessalo_image_start)
endif()
