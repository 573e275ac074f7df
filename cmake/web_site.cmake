# The web page's deployable folder, in script mode (cmake -P), run by the
# web build's web_site target: SITE becomes exactly the files to serve,
# the page's sources from PAGE (web/) and the program from BUILD
# (enginedemo.js, .wasm, .data), with sw.js naming them all and a version
# taken from their contents (a new build replaces what the service worker
# kept), and a gzip copy (NAME.gz) beside every file of 2 KB or more that
# it makes at least a tenth smaller (not the already packed data).
foreach(var SITE PAGE BUILD)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "web_site.cmake: ${var} is not set")
  endif()
endforeach()

set(page_files index.html page.js manifest.webmanifest icon.svg)
set(program_files enginedemo.js enginedemo.wasm enginedemo.data)

file(REMOVE_RECURSE "${SITE}")
file(MAKE_DIRECTORY "${SITE}")
set(readable FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
foreach(f ${page_files})
  file(COPY "${PAGE}/${f}" DESTINATION "${SITE}" ${readable})
endforeach()
foreach(f ${program_files})
  file(COPY "${BUILD}/${f}" DESTINATION "${SITE}" ${readable})
endforeach()

set(all ${page_files} ${program_files})
set(hashes "")
set(names "")
foreach(f ${all})
  file(SHA256 "${SITE}/${f}" h)
  string(APPEND hashes "${h}")
  string(APPEND names "  '${f}',\n")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING "${version}" 0 16 version)
file(READ "${PAGE}/sw.js" worker)
string(REPLACE "@SITE_VERSION@" "${version}" worker "${worker}")
string(REPLACE "  @SITE_FILES@\n" "${names}" worker "${worker}")
if(worker MATCHES "@SITE_")
  message(FATAL_ERROR "web_site.cmake: ${PAGE}/sw.js has a placeholder left")
endif()
file(WRITE "${SITE}/sw.js" "${worker}")

foreach(f ${all} sw.js)
  file(SIZE "${SITE}/${f}" size)
  if(size GREATER_EQUAL 2048)
    # -n: no name or time in the copy, so that the same build gives the same bytes.
    execute_process(COMMAND gzip -9 -n -k -f "${SITE}/${f}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "web_site.cmake: gzip ${SITE}/${f} failed (${status})")
    endif()
    file(SIZE "${SITE}/${f}.gz" packed)
    math(EXPR limit "${size} * 9 / 10")
    if(packed GREATER limit)
      file(REMOVE "${SITE}/${f}.gz")
    endif()
  endif()
endforeach()
