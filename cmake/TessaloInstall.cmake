# The engine as an installable platform for other people's armlets:
#   lib/                 the armlet's floors as static libraries (runtime,
#                        resources, engine; the demo application apart), the
#                        same floors compiled for raw images, the host shell
#                        with the platform layer, and the main() that runs a
#                        linked armlet;
#   bin/                 pak, meshconv, imgconv, meshview, armlethost,
#                        armletimage;
#   include/tessalo/     the engine's public headers;
#   lib/cmake/Tessalo/   find_package(Tessalo): imported targets Tessalo::...
#                        and the helpers for raw images and device folders;
#   lib/pkgconfig/       tessalo.pc (the armlet floors), tessalo-host.pc.
# The floor libraries are cut from the objects the build already compiled for
# the armlet library and for Armlet.raw, so nothing is compiled twice.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(tessalo_floors runtime resources engine)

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
# Each library below also names a header among its sources: Ninja refuses a
# target whose only sources are generator expressions. The object paths
# may hold a "./" after the target folder (Ninja writes them so).
set(tessalo_listed_header ${PROJECT_SOURCE_DIR}/runtime/armlet_env.h)
# The desktop floors, from the armlet library's objects.
foreach(floor IN LISTS tessalo_floors ITEMS demo)
  add_library(tessalo_${floor} STATIC ${tessalo_listed_header}
              "$<FILTER:$<TARGET_OBJECTS:armlet>,INCLUDE,/armlet\\.dir/(\\./)?${floor}/>")
  set_target_properties(tessalo_${floor} PROPERTIES LINKER_LANGUAGE CXX)
  add_dependencies(tessalo_${floor} armlet)
endforeach()

# main() for a linked armlet: the host shell calls the program's ArmletMain.
add_library(tessalo_host_main STATIC ${PROJECT_SOURCE_DIR}/host/armlet_program_main.cpp
                                     ${PROJECT_SOURCE_DIR}/host/linked_armlet.cpp)
target_link_libraries(tessalo_host_main PUBLIC tessalo_host)

set(install_libraries tessalo_runtime tessalo_resources tessalo_engine tessalo_demo
                      tessalo_host_main tessalo_host tessalo_platform tessalo_status_text)

# The same floors compiled for raw images, and the image's start: its entry
# (first byte of the image) and the memory routines the compiler may call.
set(TESSALO_RAW_IMAGES OFF)
if(TARGET armlet_raw_objects AND TARGET armlet_image_runtime)
  set(TESSALO_RAW_IMAGES ON)
  foreach(floor IN LISTS tessalo_floors)
    add_library(tessalo_${floor}_image STATIC ${tessalo_listed_header}
      "$<FILTER:$<TARGET_OBJECTS:armlet_raw_objects>,INCLUDE,\\.dir/(\\./)?(__/)*${floor}/>")
    set_target_properties(tessalo_${floor}_image PROPERTIES LINKER_LANGUAGE CXX)
    add_dependencies(tessalo_${floor}_image armlet_raw_objects)
    list(APPEND install_libraries tessalo_${floor}_image)
  endforeach()
  add_library(tessalo_image_start STATIC ${tessalo_listed_header}
    "$<FILTER:$<TARGET_OBJECTS:armlet_raw_objects>,INCLUDE,/image_entry\\.cpp\\.o$>"
    $<TARGET_OBJECTS:armlet_image_runtime>)
  set_target_properties(tessalo_image_start PROPERTIES LINKER_LANGUAGE CXX)
  add_dependencies(tessalo_image_start armlet_raw_objects armlet_image_runtime)
  list(APPEND install_libraries tessalo_image_start)
endif()

install(TARGETS ${install_libraries} ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

# ---- Programs ------------------------------------------------------------------
set(install_programs)
foreach(program pak meshconv imgconv meshview armlethost armletimage)
  if(TARGET ${program})
    list(APPEND install_programs ${program})
  endif()
endforeach()
install(TARGETS ${install_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(DIRECTORY ${TESSALO_STAGED_INCLUDE}/tessalo DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# ---- CMake package ---------------------------------------------------------------
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Tessalo)
set(TESSALO_PACKAGE_ARMLET_OPTIONS ${ARMLET_FLAGS})
set(TESSALO_PACKAGE_WINDOW ${TESSALO_WINDOW})
set(TESSALO_PACKAGE_IMAGE_CODE_OPTIONS)
set(TESSALO_PACKAGE_IMAGE_LINK_OPTIONS)
set(package_files)
if(TESSALO_RAW_IMAGES)
  set(TESSALO_PACKAGE_IMAGE_CODE_OPTIONS ${TESSALO_IMAGE_CODE_OPTIONS})
  # The linker script travels with the package.
  foreach(o IN LISTS TESSALO_IMAGE_LINK_OPTIONS)
    string(REPLACE "${image_script}" "\${_tessalo_package_dir}/armlet_image.ld" o "${o}")
    list(APPEND TESSALO_PACKAGE_IMAGE_LINK_OPTIONS "${o}")
  endforeach()
  list(APPEND package_files ${image_script})
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/TessaloConfig.cmake.in
               ${CMAKE_BINARY_DIR}/package/TessaloConfig.cmake @ONLY)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/TessaloConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/TessaloConfig.cmake
              ${CMAKE_BINARY_DIR}/package/TessaloConfigVersion.cmake
              ${PROJECT_SOURCE_DIR}/tools/device/write_registry.cmake
              ${CMAKE_CURRENT_LIST_DIR}/check_armlet_objects.sh
              ${package_files}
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
  string(REPLACE "\${_tessalo_package_dir}" "\${packagedir}" image_ldflags
         "${TESSALO_PACKAGE_IMAGE_LINK_OPTIONS}")
  string(REPLACE ";" " " TESSALO_PC_IMAGE_LDFLAGS "${image_ldflags}")
  list(APPEND pc_files tessalo-image)
endif()
foreach(pc IN LISTS pc_files)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${pc}.pc.in ${CMAKE_BINARY_DIR}/package/${pc}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/package/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
