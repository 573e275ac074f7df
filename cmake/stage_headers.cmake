# Copies the public headers (HEADERS, comma-separated paths below SOURCE) to
# OUT, writing their includes of armlet headers as <tessalo/...>. Fails when
# a public header includes an armlet header that is not public, since the
# installed copy could not compile then. A copy is rewritten only when its
# text changed, so that unchanged headers keep their time stamps.
cmake_policy(SET CMP0057 NEW)  # if(IN_LIST)
string(REPLACE "," ";" headers "${HEADERS}")
foreach(h IN LISTS headers)
  file(READ ${SOURCE}/${h} text)
  string(REGEX MATCHALL "#include \"(runtime|resources|engine|demo)/[^\"]+\"" includes "${text}")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "#include \"([^\"]+)\"" "\\1" included "${line}")
    if(NOT included IN_LIST headers)
      message(FATAL_ERROR "public header ${h} includes ${included}, which is not public")
    endif()
  endforeach()
  string(REGEX REPLACE "#include \"((runtime|resources|engine)/[^\"]+)\"" "#include <tessalo/\\1>"
         text "${text}")
  set(old "")
  if(EXISTS ${OUT}/${h})
    file(READ ${OUT}/${h} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${OUT}/${h} "${text}")
  endif()
endforeach()
