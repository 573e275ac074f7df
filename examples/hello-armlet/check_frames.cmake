# Runs PROGRAM headless on a fresh copy of the device folder DEVICE with the
# input script INPUT and compares the frame hashes it writes with GOLDEN,
# line for line. PROGRAM is hello-armlet itself or armlethost running the
# raw image, or tessalo-run-mcu running the firmware FIRMWARE under the
# emulator (SHOT=OFF: the board writes no PNG): each must show exactly the
# golden frames. With UPDATE set and the environment variable
# TESSALO_UPDATE_GOLDEN=1 the run rewrites GOLDEN.
#   cmake -DPROGRAM=... [-DFIRMWARE=... -DSHOT=OFF] -DDEVICE=... -DINPUT=... -DGOLDEN=...
#         -DWORK=... [-DUPDATE=ON] -P check_frames.cmake
set(min_frames 150)  # the script quits after 180 calls
# A program that missed the return key still ends (by the quit message the
# host posts after this many calls), and then differs from the golden.
set(max_calls 400)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${DEVICE}/ DESTINATION ${WORK}/device)
file(REMOVE ${WORK}/device/instance.lock)
set(firmware)
if(FIRMWARE)
  set(firmware --firmware ${FIRMWARE})
endif()
set(shot --shot ${WORK}/last.png)
if(DEFINED SHOT AND NOT SHOT)
  set(shot)
endif()
execute_process(
  COMMAND ${PROGRAM} ${firmware} --headless --root ${WORK}/device --input ${INPUT}
          --frame-hashes ${WORK}/frames.txt ${shot} --frames ${max_calls}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ended with status ${status}:\n${out}${err}")
endif()

# Only the frame lines count: the heading names the program.
file(STRINGS ${WORK}/frames.txt frames REGEX "^[0-9]")
list(LENGTH frames count)
if(count LESS min_frames)
  message(FATAL_ERROR "${PROGRAM} showed ${count} frames, fewer than ${min_frames}")
endif()
# The torus turns: nearly every frame is a new picture.
set(shown ${frames})
string(REGEX REPLACE "[0-9]+ " "" pictures "${frames}")
list(REMOVE_DUPLICATES pictures)
list(LENGTH pictures distinct)
if(distinct LESS min_frames)
  message(FATAL_ERROR "${PROGRAM} showed only ${distinct} different pictures in ${count} frames")
endif()
string(REPLACE ";" "\n" shown_text "${shown}")
if(UPDATE AND "$ENV{TESSALO_UPDATE_GOLDEN}" STREQUAL "1")
  file(WRITE ${GOLDEN} "# hello-armlet: CALLS FNV-1a-64 of each picture of taps.input\n${shown_text}\n")
  message(STATUS "rewrote ${GOLDEN} with ${count} frames")
endif()
if(NOT EXISTS ${GOLDEN})
  message(FATAL_ERROR "no golden frames ${GOLDEN}")
endif()
file(STRINGS ${GOLDEN} golden REGEX "^[0-9]")
if(NOT shown STREQUAL golden)
  list(LENGTH golden golden_count)
  set(i 0)
  foreach(line IN LISTS shown)
    list(GET golden ${i} expected)
    if(NOT line STREQUAL expected)
      message(FATAL_ERROR "${PROGRAM}: frame ${line} differs from the golden ${expected} "
                          "(${count} frames shown, ${golden_count} golden; runs kept in ${WORK})")
    endif()
    math(EXPR i "${i} + 1")
    if(i EQUAL golden_count)
      break()
    endif()
  endforeach()
  message(FATAL_ERROR "${PROGRAM}: ${count} frames shown, ${golden_count} golden")
endif()
message(STATUS "${PROGRAM}: ${count} frames as golden")
