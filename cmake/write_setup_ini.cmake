# Writes the distribution's setup.ini: what appmgr installs and where, with
# the size and SHA-256 of every file so that a damaged distribution is
# noticed.
# -DOUT=setup.ini -DFILES=a;b (files beside OUT)
get_filename_component(dir ${OUT} DIRECTORY)
set(text "# Tessalo distribution: what the application manager installs and where.\n")
string(APPEND text "[Tessalo]\n")
string(APPEND text "folder=\\Program Files\\Tessalo\n")
foreach(f ${FILES})
  file(SIZE ${dir}/${f} size)
  file(SHA256 ${dir}/${f} digest)
  string(APPEND text "file=${f} ${size} ${digest}\n")
endforeach()
string(APPEND text "registry=HKEY_LOCAL_MACHINE\\Software\\Tessalo=\\Program Files\n")
file(WRITE ${OUT}.tmp "${text}")
file(RENAME ${OUT}.tmp ${OUT})
