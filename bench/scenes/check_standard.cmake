# Runs bench_standard on every standard scene for a few frames and checks
# what it drew: the knot scenes cover about 43 % of the 76,800 pixels over
# frames 10 to 50 (frame 12, checked here, 43 %; 30 to 55 % passes), the quad
# every pixel, and the program prints its figures.
#   cmake -DPROGRAM=bench_standard -P check_standard.cmake
foreach(scene knot-textured knot-perspective knot-flat quad-textured)
  execute_process(COMMAND "${PROGRAM}" ${scene} 3 --warmup 10
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${scene}: exit status ${status}: ${err}")
  endif()
  if(NOT out MATCHES "ms_per_frame=[0-9.]+ pixels=([0-9]+)")
    message(FATAL_ERROR "${scene}: no figures in \"${out}\"")
  endif()
  set(pixels ${CMAKE_MATCH_1})
  if(scene STREQUAL "quad-textured")
    set(low 76800)
    set(high 76800)
  else()
    set(low 23040)
    set(high 42240)
  endif()
  if(pixels LESS low OR pixels GREATER high)
    message(FATAL_ERROR "${scene}: ${pixels} pixels covered, expected ${low} to ${high}")
  endif()
  message(STATUS "${scene}: ${pixels} pixels covered")
endforeach()
