# hello-armlet is its own program, not the demo: its --version, --help and
# --identity give the identity hello_armlet.cpp sets, and a headless run
# finds its files through its own registry key and install folder alone.
#   cmake -DPROGRAM=... -DDEVICE=... -DINPUT=... -DWORK=... -P check_identity.cmake
function(run_program out_var status_var)
  execute_process(COMMAND ${PROGRAM} ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err TIMEOUT 120)
  set(${out_var} "${out}${err}" PARENT_SCOPE)
  set(${status_var} ${status} PARENT_SCOPE)
endfunction()
function(expect text regex what)
  if(NOT text MATCHES "${regex}")
    message(FATAL_ERROR "${PROGRAM}: ${what}; it said:\n${text}")
  endif()
endfunction()

run_program(version status --version)
expect("${status}:${version}" "^0:hello-armlet 1\\.0 \\(Tessalo [0-9]+\\.[0-9]+\\.[0-9]+\\)\n$"
       "--version does not give hello-armlet 1.0 and the engine's version")

run_program(identity status --identity)
expect("${status}:${identity}"
       "^0:name=hello-armlet\nversion=1\\.0\nwindow-title=Hello Armlet\nregistry-key=Software\\\\HelloArmlet\ninstall-folder=HelloArmlet\n$"
       "--identity is not hello-armlet's")

# The demo's menu option is the demo's: neither listed nor taken.
run_program(help status --help)
expect("${status}:${help}" "^0:usage: hello-armlet " "--help is not hello-armlet's usage")
if(help MATCHES "run-demo")
  message(FATAL_ERROR "${PROGRAM}: --help lists the demo's --run-demo:\n${help}")
endif()
run_program(refused status --headless --run-demo 3)
expect("${status}:${refused}" "^2:.*unknown option '--run-demo'" "--run-demo is not refused")

# Runs in a copy of the device folder with one install folder removed:
# with its own alone it shows its frames; with the demo's alone (where
# armlethost's raw image lives, when there is one) it runs with no archive,
# cannot load its torus and ends with the report.
foreach(kept HelloArmlet Tessalo)
  if(kept STREQUAL Tessalo AND NOT EXISTS "${DEVICE}/Program Files/Tessalo")
    continue()  # no raw image beside it
  endif()
  set(work ${WORK}/${kept})
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work})
  file(COPY ${DEVICE}/ DESTINATION ${work}/device)
  file(REMOVE ${work}/device/instance.lock)
  file(GLOB folders LIST_DIRECTORIES true "${work}/device/Program Files/*")
  foreach(folder IN LISTS folders)
    get_filename_component(name ${folder} NAME)
    if(NOT name STREQUAL kept)
      file(REMOVE_RECURSE ${folder})
    endif()
  endforeach()
  if(NOT EXISTS "${work}/device/Program Files/${kept}/Data.pak")
    message(FATAL_ERROR "${DEVICE} has no Program Files/${kept}/Data.pak")
  endif()
  run_program(out status --headless --root ${work}/device --input ${INPUT}
              --frame-hashes ${work}/frames.txt --frames 400)
  if(kept STREQUAL HelloArmlet)
    file(STRINGS ${work}/frames.txt frames REGEX "^[0-9]")
    list(LENGTH frames count)
    if(NOT status EQUAL 0 OR count LESS 150)
      message(FATAL_ERROR "${PROGRAM} in its own install folder: status ${status}, "
                          "${count} frames:\n${out}")
    endif()
  else()
    expect("${status}:${out}" "^1:.*failed to init game"
           "with only the demo's install folder it still found an archive")
  endif()
endforeach()
message(STATUS "${PROGRAM}: its own identity, ${count} frames from its own install folder")
