# The engine as an installable platform for other people's armlets:
#   lib/                 the armlet's floors as static libraries (runtime,
#                        resources, engine; the demo application apart), the
#                        same floors compiled for raw images, the host shell
#                        with the platform layer, and the main() that runs a
#                        linked armlet;
#   bin/                 pak, meshconv, imgconv, meshview, armlethost,
#                        armletimage;
#   include/tessalo/     the engine's public headers;
#   lib/cmake/Tessalo/   find_package(Tessalo): the exported targets
#                        Tessalo::... and the helpers for linked programs,
#                        raw images and device folders (TessaloArmlet.cmake);
#   lib/pkgconfig/       tessalo.pc (the armlet floors), tessalo-host.pc,
#                        tessalo-image.pc (the floors as raw-image code).
# The floor libraries are the build's own (cmake/TessaloFloors.cmake), so
# nothing is compiled twice.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# ---- Public headers ------------------------------------------------------------
include(${CMAKE_CURRENT_LIST_DIR}/TessaloHeaders.cmake)

# Every public header compiles alone, with the armlet's options and nothing
# on the include path but the staged folder.
set(check_dir ${CMAKE_BINARY_DIR}/public_header_check)
set(check_sources)
foreach(h IN LISTS public_headers)
  string(MAKE_C_IDENTIFIER ${h} id)
  set(check ${check_dir}/${id}.cpp)
  file(CONFIGURE OUTPUT ${check}
       CONTENT "// The public header ${h} included alone.\n#include <tessalo/${h}>\n" @ONLY)
  list(APPEND check_sources ${check})
endforeach()
# The umbrella header too, and an application whose own global names match
# the engine's (Mesh, Random, Free, ...): nothing leaks out of the namespace.
list(APPEND check_sources ${PROJECT_SOURCE_DIR}/tests/armlet/namespace_clash.cpp)
add_library(tessalo_public_header_check OBJECT ${check_sources})
target_include_directories(tessalo_public_header_check PRIVATE ${TESSALO_STAGED_INCLUDE})
target_compile_options(tessalo_public_header_check PRIVATE ${ARMLET_FLAGS} -ffreestanding)
add_dependencies(tessalo_public_header_check tessalo_public_headers)

# ---- Reference -----------------------------------------------------------------
# cmake --build BUILD --target doc: the HTML reference of the staged public
# headers in BUILD/doc/html (Debian's doxygen); what Doxygen finds
# undocumented is listed in BUILD/doc/warnings.txt.
find_program(TESSALO_DOXYGEN doxygen)
if(TESSALO_DOXYGEN)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/Doxyfile.in ${CMAKE_BINARY_DIR}/doc/Doxyfile @ONLY)
  add_custom_target(doc
    COMMAND ${TESSALO_DOXYGEN} ${CMAKE_BINARY_DIR}/doc/Doxyfile
    DEPENDS tessalo_public_headers
    COMMENT "Reference: doc/html/index.html" VERBATIM)
  # The same run without output and with warnings as errors, for the test
  # that every public entity is documented.
  file(READ ${CMAKE_BINARY_DIR}/doc/Doxyfile doxyfile)
  file(WRITE ${CMAKE_BINARY_DIR}/doc/Doxyfile-check "${doxyfile}
GENERATE_HTML = NO
OUTPUT_DIRECTORY = ${CMAKE_BINARY_DIR}/doc/check
WARN_LOGFILE =
WARN_AS_ERROR = YES
")
endif()

# ---- Libraries ----------------------------------------------------------------
# The floor libraries themselves (cmake/TessaloFloors.cmake), desktop and
# image code, the host shell with the platform layer, and main() for a
# linked armlet: the host shell calls the program's ArmletMain.
add_library(tessalo_host_main STATIC ${PROJECT_SOURCE_DIR}/host/armlet_program_main.cpp
                                     ${PROJECT_SOURCE_DIR}/host/linked_armlet.cpp)
target_link_libraries(tessalo_host_main PUBLIC tessalo_host)
add_library(Tessalo::host ALIAS tessalo_host_main)
set_target_properties(tessalo_host_main PROPERTIES EXPORT_NAME host)
set_target_properties(tessalo_host PROPERTIES EXPORT_NAME host_shell)
set_target_properties(tessalo_platform PROPERTIES EXPORT_NAME platform)
set_target_properties(tessalo_status_text PROPERTIES EXPORT_NAME status_text)
add_library(Tessalo::armlet_options ALIAS tessalo_armlet_options)

set(install_libraries tessalo_armlet_options tessalo_runtime tessalo_resources tessalo_engine
                      tessalo_demo tessalo_host_main tessalo_host tessalo_platform tessalo_status_text)
if(TESSALO_RAW_IMAGES)
  list(APPEND install_libraries tessalo_runtime_image tessalo_resources_image
                                tessalo_engine_image tessalo_image_start)
endif()
# Installed, the libraries find the headers in include/ (<tessalo/...>).
foreach(library IN LISTS install_libraries)
  target_include_directories(${library} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
endforeach()
install(TARGETS ${install_libraries} EXPORT TessaloTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

# ---- Programs ------------------------------------------------------------------
set(install_programs)
foreach(program pak meshconv imgconv meshview armlethost armletimage)
  if(TARGET ${program})
    list(APPEND install_programs ${program})
  endif()
endforeach()
install(TARGETS ${install_programs} EXPORT TessaloTargets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(DIRECTORY ${TESSALO_STAGED_INCLUDE}/tessalo DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# ---- CMake package ---------------------------------------------------------------
# The targets as install(EXPORT) writes them (Tessalo::engine, ...), the
# armlet rules of cmake/TessaloArmlet.cmake with the files they use, and the
# options of raw image code.
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Tessalo)
install(EXPORT TessaloTargets NAMESPACE Tessalo:: DESTINATION ${package_dir})
set(TESSALO_PACKAGE_WINDOW ${TESSALO_WINDOW})
set(TESSALO_PACKAGE_IMAGE_CODE_OPTIONS)
set(TESSALO_PACKAGE_IMAGE_LINK_OPTIONS)
if(TESSALO_RAW_IMAGES)
  set(TESSALO_PACKAGE_IMAGE_CODE_OPTIONS ${TESSALO_IMAGE_CODE_OPTIONS})
  set(TESSALO_PACKAGE_IMAGE_LINK_OPTIONS ${TESSALO_IMAGE_LINK_OPTIONS})
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/TessaloConfig.cmake.in
               ${CMAKE_BINARY_DIR}/package/TessaloConfig.cmake @ONLY)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/TessaloConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/TessaloConfig.cmake
              ${CMAKE_BINARY_DIR}/package/TessaloConfigVersion.cmake
              ${CMAKE_CURRENT_LIST_DIR}/TessaloArmlet.cmake
              ${CMAKE_CURRENT_LIST_DIR}/write_registry.cmake
              ${CMAKE_CURRENT_LIST_DIR}/write_device_folder.cmake
              ${CMAKE_CURRENT_LIST_DIR}/check_armlet_objects.sh
              ${CMAKE_CURRENT_LIST_DIR}/armlet_image.ld
        DESTINATION ${package_dir})

# ---- pkg-config ------------------------------------------------------------------
string(REPLACE ";" " " TESSALO_PC_ARMLET_FLAGS "${ARMLET_FLAGS}")
set(TESSALO_PC_HOST_REQUIRES "libpng")
if(TESSALO_WINDOW)
  string(APPEND TESSALO_PC_HOST_REQUIRES " sdl2 x11")
endif()
set(pc_files tessalo tessalo-host)
if(TESSALO_RAW_IMAGES)
  # tessalo-image.pc: the image code's options, less the warnings, and the
  # link with the installed linker script.
  set(image_cflags ${TESSALO_PACKAGE_IMAGE_CODE_OPTIONS})
  list(FILTER image_cflags EXCLUDE REGEX "^-W")
  string(REPLACE ";" " " TESSALO_PC_IMAGE_CFLAGS "${image_cflags}")
  string(REPLACE ";" " " TESSALO_PC_IMAGE_LDFLAGS
         "${TESSALO_IMAGE_LINK_OPTIONS};-Wl,-T,\${packagedir}/armlet_image.ld")
  list(APPEND pc_files tessalo-image)
endif()
foreach(pc IN LISTS pc_files)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${pc}.pc.in ${CMAKE_BINARY_DIR}/package/${pc}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/package/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
