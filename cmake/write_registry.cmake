# Writes the device registry file: one KEY=VALUE line per default value.
#   cmake -DOUT=FILE [-DKEY=KEY] [-DAPPMGR=PATH] -P write_registry.cmake
# KEY, an application's own registry key (its identity's, as
# Software\HelloArmlet), names "\Program Files" too.
file(WRITE ${OUT} "HKEY_LOCAL_MACHINE\\Software\\Tessalo=\\Program Files\n")
if(DEFINED KEY AND NOT KEY STREQUAL "" AND NOT KEY STREQUAL "Software\\Tessalo")
  file(APPEND ${OUT} "HKEY_LOCAL_MACHINE\\${KEY}=\\Program Files\n")
endif()
# The desktop's application manager (the build's appmgr), for setuplauncher;
# quoted when its path has blanks, so that the command line keeps it whole.
if(DEFINED APPMGR AND NOT APPMGR STREQUAL "")
  set(manager "${APPMGR}")
  if(manager MATCHES "[ \t]")
    set(manager "\"${manager}\"")
  endif()
  file(APPEND ${OUT} "HKEY_LOCAL_MACHINE\\software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\CEAppMgr.exe=${manager}\n")
endif()
