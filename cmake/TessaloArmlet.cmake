# The rules for an armlet's desktop program, its raw image and the device
# folder they run in. The same file serves the source tree (enginedemo's
# Armlet.raw, the build's device folder, the test images) and the installed
# package (find_package(Tessalo)), through the targets both define:
#   Tessalo::engine, Tessalo::host, Tessalo::armlet_options   the linked form
#   Tessalo::engine_image, Tessalo::armletimage               raw images
# and the variables TESSALO_RAW_IMAGES, TESSALO_IMAGE_CODE_OPTIONS,
# TESSALO_IMAGE_LINK_OPTIONS and TESSALO_SANITIZE. The linker script
# armlet_image.ld, write_registry.cmake, write_device_folder.cmake and
# check_armlet_objects.sh lie beside this file.
#
#   tessalo_add_armlet(NAME SOURCES...)              the desktop program, the
#                                                    armlet's rules checked
#   tessalo_add_raw_image(NAME OUTPUT SOURCES...)    "Armlet.raw" for armlethost
#   tessalo_add_device_folder(NAME DIR dir [PROGRAM target] [PAK file] [RAW file]
#                             [MANAGER program])     a device folder to run in
get_filename_component(_tessalo_armlet_dir "${CMAKE_CURRENT_LIST_DIR}" ABSOLUTE)

# ---- The linked program -------------------------------------------------------
# tessalo_add_armlet(NAME SOURCES...): the desktop program NAME. The armlet
# SOURCES are compiled with the armlet's rules and their objects checked
# before the link: a call outside the engine (the C or C++ library, operator
# new, guarded statics) or a floating-point instruction fails the build with
# the object and the function named, as the raw image's link would. The
# program links the engine and the host shell, which brings main().
find_program(TESSALO_CXXFILT NAMES c++filt ${CMAKE_CXX_FILT})
function(tessalo_add_armlet name)
  if(NOT CMAKE_NM OR NOT CMAKE_OBJDUMP OR NOT TESSALO_CXXFILT)
    message(FATAL_ERROR "tessalo_add_armlet: nm, objdump and c++filt are needed for the armlet's check")
  endif()
  set(sanitize OFF)
  if(TESSALO_SANITIZE)
    set(sanitize ON)
  endif()
  add_library(${name}_armlet OBJECT ${ARGN})
  target_link_libraries(${name}_armlet PUBLIC Tessalo::engine Tessalo::armlet_options)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}_armlet.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND bash "${_tessalo_armlet_dir}/check_armlet_objects.sh" ${CMAKE_NM} ${CMAKE_OBJDUMP}
            ${TESSALO_CXXFILT} ${sanitize} ${stamp} "$<TARGET_OBJECTS:${name}_armlet>"
    DEPENDS ${name}_armlet "$<TARGET_OBJECTS:${name}_armlet>"
            "${_tessalo_armlet_dir}/check_armlet_objects.sh"
    COMMENT "Armlet rules: ${name}" COMMAND_EXPAND_LISTS VERBATIM)
  # The target-level order too: Make knows no rule for another target's
  # objects, so a parallel build could otherwise check them before they exist.
  add_custom_target(${name}_armlet_rules DEPENDS ${stamp})
  add_dependencies(${name}_armlet_rules ${name}_armlet)
  add_executable(${name} $<TARGET_OBJECTS:${name}_armlet>)
  target_link_libraries(${name} PRIVATE Tessalo::engine Tessalo::host)
  add_dependencies(${name} ${name}_armlet_rules)
endfunction()

# ---- Raw images --------------------------------------------------------------
# tessalo_add_raw_image(NAME OUTPUT SOURCES...): the armlet SOURCES compiled
# as image code (TESSALO_IMAGE_CODE_OPTIONS, in place of the directory's
# options: the image links no run-time library, so no sanitizer), linked
# with the image floors and the image start into one piece at address 0 by
# armlet_image.ld, and written by armletimage as OUTPUT ("Armlet.raw");
# target NAME builds it. The image start brings the entry at the image's
# first byte, ArmletImageEntry, unless the SOURCES define their own.
function(tessalo_add_raw_image name output)
  if(NOT TESSALO_RAW_IMAGES)
    message(FATAL_ERROR "tessalo_add_raw_image: this Tessalo was built without raw images")
  endif()
  set(script "${_tessalo_armlet_dir}/armlet_image.ld")
  add_executable(${name}_elf ${ARGN})
  set_property(TARGET ${name}_elf PROPERTY COMPILE_OPTIONS ${TESSALO_IMAGE_CODE_OPTIONS})
  target_link_libraries(${name}_elf PRIVATE Tessalo::engine_image)
  # The entry is kept by name: it is the image's start.
  set_target_properties(${name}_elf PROPERTIES LINKER_LANGUAGE CXX
    LINK_OPTIONS "${TESSALO_IMAGE_LINK_OPTIONS};-Wl,-T,${script};-Wl,--undefined=ArmletImageEntry"
    LINK_DEPENDS "${script}"
    OUTPUT_NAME ${name}.elf SUFFIX "")
  add_custom_command(OUTPUT ${output}
    COMMAND $<TARGET_FILE:Tessalo::armletimage> $<TARGET_FILE:${name}_elf> ${output}
    DEPENDS ${name}_elf $<TARGET_FILE:Tessalo::armletimage>
    COMMENT "Raw image ${output}" VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${output})
  # For tessalo_add_device_folder: which target makes this image.
  set_property(GLOBAL PROPERTY "_tessalo_image_target:${output}" ${name})
endfunction()

# ---- Device folders ------------------------------------------------------------
# tessalo_add_device_folder(NAME DIR dir [PROGRAM target] [PAK file] [RAW file]
# [MANAGER program]): the folder a desktop host runs in (--root dir, or
# "device" beside the program): the registry file and the install folders.
# PROGRAM, a program of tessalo_add_armlet, gets its own registry key and
# install folder (those of its identity, which the built program gives),
# with the archive as "Data.pak". "Program Files/Tessalo/", where armlethost
# and enginedemo look, gets the raw image as "Armlet.raw" and the archive;
# it is made when there is a raw image or no PROGRAM. An armlet that reads no
# file needs no archive. MANAGER names the desktop's application manager in
# the registry (for setuplauncher). Target NAME builds it (after PROGRAM).
function(tessalo_add_device_folder name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DIR;PROGRAM;PAK;RAW;MANAGER" "")
  if(NOT arg_DIR)
    message(FATAL_ERROR "tessalo_add_device_folder: DIR is required")
  endif()
  set(install "${arg_DIR}/Program Files/Tessalo")
  set(outputs ${arg_DIR}/registry.txt)
  set(program)
  if(arg_PROGRAM)
    set(program $<TARGET_FILE:${arg_PROGRAM}>)
  endif()
  # The system's folder and what goes into it are known here; the program's
  # only once it is built.
  if(arg_RAW OR NOT arg_PROGRAM)
    if(arg_PAK)
      list(APPEND outputs "${install}/Data.pak")
    endif()
    if(arg_RAW)
      list(APPEND outputs "${install}/Armlet.raw")
    endif()
  endif()
  set(raw_depends ${arg_RAW})
  set(image_target)
  if(arg_RAW)
    # An image of tessalo_add_raw_image is made by its own target: this
    # folder builds after it and follows its linked file, so that the
    # image's rule never runs in two targets.
    get_property(image_target GLOBAL PROPERTY "_tessalo_image_target:${arg_RAW}")
    if(image_target)
      set(raw_depends $<TARGET_FILE:${image_target}_elf>)
    endif()
  endif()
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -DDIR=${arg_DIR} -DPROGRAM=${program} -DPAK=${arg_PAK}
            -DRAW=${arg_RAW} -DAPPMGR=${arg_MANAGER}
            -P "${_tessalo_armlet_dir}/write_device_folder.cmake"
    DEPENDS ${arg_PROGRAM} ${arg_PAK} ${raw_depends}
            "${_tessalo_armlet_dir}/write_device_folder.cmake"
            "${_tessalo_armlet_dir}/write_registry.cmake"
    COMMENT "Device folder ${arg_DIR}" VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${outputs})
  if(image_target)
    add_dependencies(${name} ${image_target})
  endif()
endfunction()
