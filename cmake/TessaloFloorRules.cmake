# The rules that make and check the armlet's floor libraries: the tree's
# floors (cmake/TessaloFloors.cmake) and the small trees of the floor tests
# (tests/armlet/floor_trees/) are made by the same functions.
get_filename_component(_tessalo_tree "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# The armlet's rules as compile options: no exceptions, no RTTI, no guarded
# statics, no stack protector (it would call the C library).
set(ARMLET_FLAGS -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-stack-protector)
add_library(tessalo_armlet_options INTERFACE)
target_compile_options(tessalo_armlet_options INTERFACE ${ARMLET_FLAGS})
set_target_properties(tessalo_armlet_options PROPERTIES EXPORT_NAME armlet_options)

# tessalo_floor(TARGET ROOT dir DIRS folders... [BELOW floor] [IMAGE]): the
# floor library TARGET of every .cpp file in ROOT/<folder> for each folder,
# depending PUBLIC on the floor BELOW. IMAGE compiles it as raw image code
# (TESSALO_IMAGE_CODE_OPTIONS, in place of the build's own options).
function(tessalo_floor target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "IMAGE" "ROOT;BELOW" "DIRS")
  set(globs)
  foreach(dir IN LISTS arg_DIRS)
    list(APPEND globs ${arg_ROOT}/${dir}/*.cpp)
  endforeach()
  # One glob over all folders: its sorted order is the objects' order.
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  if(NOT sources)
    message(FATAL_ERROR "floor ${target}: no sources in ${arg_DIRS}")
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${arg_ROOT}>)
  if(arg_IMAGE)
    set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS ${TESSALO_IMAGE_CODE_OPTIONS})
  else()
    target_compile_options(${target} PRIVATE ${ARMLET_FLAGS})
  endif()
  if(arg_BELOW)
    target_link_libraries(${target} PUBLIC ${arg_BELOW})
  endif()
endfunction()

# tessalo_check_floors(NAME ROOT dir FLOORS name=target...): the build-time
# check of floor libraries listed from the ground up, run before anything
# links them (target NAME; a target that depends on it waits for it):
#   - every name a floor's objects use is defined in that floor or one
#     below it, or outside all of them (check_floor_symbols.sh names the
#     object, the symbol and both floors otherwise);
#   - the armlet's rules on the whole (tests/armlet/check_armlet.sh): each
#     floor includes only its own and the floors below it, nothing from the
#     C library, no floating point, no static constructors. A build whose
#     own compiler flags add sanitizers (the fuzz tree's CMAKE_CXX_FLAGS)
#     has their run time and type records referenced from every object, so
#     there only the floor check runs; the armlet_hygiene test looks at
#     what TESSALO_SANITIZE builds reference.
find_program(TESSALO_READELF NAMES readelf ${CMAKE_READELF} REQUIRED)
function(tessalo_check_floors name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "ROOT" "FLOORS")
  set(floor_args)
  set(files)
  set(objects)
  set(targets)
  foreach(entry IN LISTS arg_FLOORS)
    string(REGEX REPLACE "^[^=]*=" "" target ${entry})
    string(REGEX REPLACE "=.*$" "" floor ${entry})
    list(APPEND floor_args "${floor}=$<TARGET_FILE:${target}>")
    list(APPEND files $<TARGET_FILE:${target}>)
    list(APPEND targets ${target})
    list(APPEND objects $<TARGET_OBJECTS:${target}>)
  endforeach()
  # The whole armlet as one archive, for the rules that look at it whole.
  add_library(${name}_whole STATIC ${objects})
  set_target_properties(${name}_whole PROPERTIES LINKER_LANGUAGE CXX)
  set(sanitize OFF)
  if(TESSALO_SANITIZE)
    set(sanitize ON)
  endif()
  set(rules COMMAND bash ${_tessalo_tree}/tests/armlet/check_armlet.sh ${CMAKE_NM} ${TESSALO_READELF}
                    $<TARGET_FILE:${name}_whole> ${arg_ROOT} ${sanitize})
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  if("${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}}" MATCHES "-fsanitize=")
    set(rules)
  endif()
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND bash ${_tessalo_tree}/cmake/check_floor_symbols.sh ${CMAKE_NM} ${floor_args}
    ${rules}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${files} $<TARGET_FILE:${name}_whole> ${_tessalo_tree}/cmake/check_floor_symbols.sh
            ${_tessalo_tree}/tests/armlet/check_armlet.sh
    COMMENT "Armlet floors: ${name}" VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${stamp})
  # The archives are files of other targets: a build of one program alone
  # (as the fuzz tree's fuzz_all) must make them first, not only "all".
  add_dependencies(${name} ${name}_whole ${targets})
endfunction()
