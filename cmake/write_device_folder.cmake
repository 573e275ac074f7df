# Lays out the device folder DIR a desktop host runs in:
#   cmake -DDIR=dir [-DPROGRAM=program] [-DPAK=file] [-DRAW=file] [-DAPPMGR=program]
#         -P write_device_folder.cmake
# PROGRAM, a linked armlet's program, is asked for its identity (--identity):
# its registry key names "\Program Files" and its install folder below that
# gets the archive PAK as "Data.pak". The system's folder "Program
# Files/Tessalo/" (armlethost's and enginedemo's, whose key the registry
# always has) gets the raw image RAW and the archive, when there is a raw
# image or no PROGRAM. registry.txt (write_registry.cmake, with APPMGR) is
# put in place last, so that it stands for the complete folder.
set(keys)
set(folders)
if(PROGRAM)
  execute_process(COMMAND ${PROGRAM} --identity RESULT_VARIABLE status
                  OUTPUT_VARIABLE identity ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --identity ended with status ${status}: ${error}")
  endif()
  foreach(field registry-key install-folder)
    if(NOT identity MATCHES "(^|\n)${field}=([^\n]+)")
      message(FATAL_ERROR "${PROGRAM} --identity gave no ${field}:\n${identity}")
    endif()
    set(${field} "${CMAKE_MATCH_2}")
  endforeach()
  if(NOT "${registry-key}" STREQUAL "Software\\Tessalo")
    list(APPEND keys "${registry-key}")
  endif()
  list(APPEND folders "${install-folder}")
endif()
if(RAW OR NOT PROGRAM)
  list(APPEND folders Tessalo)
endif()
list(REMOVE_DUPLICATES folders)

# Copied even when unchanged: the build follows these files' times.
function(copy_into from to)
  execute_process(COMMAND ${CMAKE_COMMAND} -E copy "${from}" "${to}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot copy ${from} to ${to}")
  endif()
endfunction()
foreach(folder IN LISTS folders)
  set(install "${DIR}/Program Files/${folder}")
  file(MAKE_DIRECTORY "${install}")
  if(PAK)
    copy_into("${PAK}" "${install}/Data.pak")
  endif()
endforeach()
if(RAW)
  copy_into("${RAW}" "${DIR}/Program Files/Tessalo/Armlet.raw")
endif()

set(OUT "${DIR}/registry.txt.new")
include(${CMAKE_CURRENT_LIST_DIR}/write_registry.cmake)
foreach(key IN LISTS keys)
  file(APPEND "${OUT}" "HKEY_LOCAL_MACHINE\\${key}=\\Program Files\n")
endforeach()
file(RENAME "${OUT}" "${DIR}/registry.txt")
