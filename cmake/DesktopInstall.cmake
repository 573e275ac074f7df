# cmake --install: the desktop programs installed as programs (beside the
# SDK of TessaloInstall.cmake), and cpack -G DEB making a Debian package of
# the whole install under /usr:
#   bin/                         enginedemo, setuplauncher, appmgr (armlethost
#                                with the SDK's programs)
#   share/tessalo/device/        the device data an installed program copies
#                                into the user's $XDG_DATA_HOME/tessalo on its
#                                first start: registry.txt (naming the
#                                installed appmgr), Data.pak, Armlet.raw
#   share/applications/          tessalo.desktop
#   share/icons/hicolor/N/apps/  tessalo.png, the logo drawn by the engine
#   share/man/man1/              a page for each installed program, from its --help
#   share/doc/tessalo/           README.md and docs/
include(GNUInstallDirs)
set(desktop_dir ${CMAKE_CURRENT_LIST_DIR}/desktop)

set(desktop_programs)
foreach(program enginedemo setuplauncher appmgr)
  if(TARGET ${program})
    list(APPEND desktop_programs ${program})
  endif()
endforeach()
install(TARGETS ${desktop_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# ---- Device data -------------------------------------------------------------
set(data_dir ${CMAKE_INSTALL_DATADIR}/tessalo/device)
set(device_install "${TESSALO_DEVICE_DIR}/Program Files/Tessalo")
install(FILES "${TESSALO_DEVICE_PAK}" DESTINATION "${data_dir}/Program Files/Tessalo")
if(TARGET armlet_raw)
  install(FILES "${device_install}/Armlet.raw" DESTINATION "${data_dir}/Program Files/Tessalo")
endif()
# The registry names the appmgr of the install, wherever the install goes
# (the prefix is known only when installing).
install(CODE "
  execute_process(COMMAND \${CMAKE_COMMAND}
    \"-DOUT=\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${data_dir}/registry.txt\"
    \"-DAPPMGR=\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/appmgr\"
    -P ${PROJECT_SOURCE_DIR}/cmake/write_registry.cmake
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR \"cannot write the installed registry.txt\")
  endif()
  message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${data_dir}/registry.txt\")")

# ---- Desktop entry and icons -------------------------------------------------
install(FILES ${desktop_dir}/tessalo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${TESSALO_ICON_DIR}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons
        FILES_MATCHING PATTERN "*.png")

# ---- Man pages -----------------------------------------------------------------
set(summary_enginedemo "Tessalo's software 3D engine and its demos, in a window")
set(summary_armlethost "the Tessalo host running an armlet from its raw image Armlet.raw")
set(summary_setuplauncher "start the application manager on setup.ini")
set(summary_appmgr "install an application into a Tessalo device folder from setup.ini")
set(summary_pak "make, list and read Tessalo's pak archives")
set(summary_meshconv "convert models into Tessalo's mesh files")
set(summary_imgconv "convert pictures into the TGA files Tessalo's engine loads")
set(summary_meshview "draw a Tessalo mesh file from eight sides into a PNG")
set(summary_armletimage "make the raw code image Armlet.raw from a linked armlet")
set(man_pages)
foreach(program enginedemo armlethost setuplauncher appmgr pak meshconv imgconv meshview armletimage)
  if(NOT TARGET ${program})
    continue()
  endif()
  set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
  set(extra ${desktop_dir}/${program}.roff)
  if(NOT EXISTS ${extra})
    set(extra "")
  endif()
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DNAME=${program}
            "-DSUMMARY=${summary_${program}}" -DVERSION=${PROJECT_VERSION} -DEXTRA=${extra}
            -DOUT=${page} -P ${desktop_dir}/man_page.cmake
    DEPENDS ${program} ${desktop_dir}/man_page.cmake ${extra}
    COMMENT "Man page ${program}.1" VERBATIM)
  list(APPEND man_pages ${page})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tessalo)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tessalo/docs)

# ---- Debian package --------------------------------------------------------------
set(CPACK_PACKAGE_NAME tessalo)
set(CPACK_PACKAGE_VENDOR "Tessalo")
set(CPACK_PACKAGE_CONTACT "Tessalo developers <tessalo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time software 3D engine for a 240 x 320 handheld, and its demos")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The libraries the programs link, found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
