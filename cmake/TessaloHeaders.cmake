# The engine's public headers, for the installed package (TessaloInstall.cmake)
# and the board's (platform/mcu/): TESSALO_PUBLIC_HEADERS, and the target
# tessalo_public_headers that stages them under TESSALO_STAGED_INCLUDE
# (build/include/tessalo/) with their includes of each other
# written as <tessalo/...>, so that an installed header needs nothing but
# the include folder. The staging refuses a public header that includes a
# header that is not public.
set(TESSALO_PUBLIC_HEADERS
  runtime/armlet_env.h
  runtime/app_identity.h
  runtime/heap.h
  runtime/standard.h
  resources/pak.h
  resources/resources_start.h
  resources/tga.h
  engine/math/fixed_math.h
  engine/math/transform.h
  engine/raster/raster.h
  engine/render/render_context.h
  engine/render/texture.h
  engine/mesh/mesh.h)
set(public_headers ${TESSALO_PUBLIC_HEADERS})
set(TESSALO_STAGED_INCLUDE ${CMAKE_BINARY_DIR}/include)
set(staged_headers ${public_headers})
list(TRANSFORM staged_headers PREPEND ${TESSALO_STAGED_INCLUDE}/tessalo/)
set(source_headers ${public_headers})
list(TRANSFORM source_headers PREPEND ${PROJECT_SOURCE_DIR}/)
string(REPLACE ";" "," header_arg "${public_headers}")
add_custom_command(OUTPUT ${staged_headers}
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DOUT=${TESSALO_STAGED_INCLUDE}/tessalo
          -DHEADERS=${header_arg} -P ${CMAKE_CURRENT_LIST_DIR}/stage_headers.cmake
  DEPENDS ${source_headers} ${CMAKE_CURRENT_LIST_DIR}/stage_headers.cmake
  COMMENT "Public headers in include/tessalo" VERBATIM)
add_custom_target(tessalo_public_headers ALL DEPENDS ${staged_headers})
# The umbrella header <tessalo/tessalo.h>: every public header and the
# version of the project.
configure_file(${CMAKE_CURRENT_LIST_DIR}/tessalo.h.in ${TESSALO_STAGED_INCLUDE}/tessalo/tessalo.h @ONLY)

