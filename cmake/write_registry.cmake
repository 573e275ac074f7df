# Writes the device registry file: one KEY=VALUE line per default value.
file(WRITE ${OUT} "HKEY_LOCAL_MACHINE\\Software\\Tessalo=\\Program Files\n")
# The desktop's application manager (the build's appmgr), for setuplauncher;
# quoted when its path has blanks, so that the command line keeps it whole.
if(DEFINED APPMGR AND NOT APPMGR STREQUAL "")
  set(manager "${APPMGR}")
  if(manager MATCHES "[ \t]")
    set(manager "\"${manager}\"")
  endif()
  file(APPEND ${OUT} "HKEY_LOCAL_MACHINE\\software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\CEAppMgr.exe=${manager}\n")
endif()
