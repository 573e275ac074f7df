# Writes the device registry file: one KEY=VALUE line per default value.
file(WRITE ${OUT} "HKEY_LOCAL_MACHINE\\Software\\Tessalo=\\Program Files\n")
