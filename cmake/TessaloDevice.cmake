# The build's ready device folder build/device/ (the registry file naming the
# folder above the install folder, and "Program Files/Tessalo/" with
# "Data.pak" and, where raw images are made, "Armlet.raw"), and the
# distribution folder build/dist/ that appmgr installs from.
set(TESSALO_DEVICE_DIR ${CMAKE_BINARY_DIR}/device CACHE INTERNAL "The build's device folder")
set(TESSALO_DEVICE_PAK "${TESSALO_DEVICE_DIR}/Program Files/Tessalo/Data.pak" CACHE INTERNAL
    "The device folder's Data.pak")

# "Data.pak": assetgen writes the demo data (TGA pictures and meshes) into a
# fresh folder and pak packs it, compressing what gets smaller. Both tools are
# deterministic, so a rebuild gives the same bytes.
set(TESSALO_DATA_DIR ${CMAKE_BINARY_DIR}/data CACHE INTERNAL "The demo data before packing")
set(data_pak ${CMAKE_BINARY_DIR}/Data.pak)
add_custom_command(OUTPUT ${data_pak}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${TESSALO_DATA_DIR}
  COMMAND $<TARGET_FILE:assetgen> ${TESSALO_DATA_DIR}
  COMMAND $<TARGET_FILE:pak> build --auto ${TESSALO_DATA_DIR} ${data_pak}
  DEPENDS assetgen pak
  COMMENT "Data.pak from assetgen" VERBATIM)

# The registry also names the build's appmgr as the desktop's application
# manager, for setuplauncher.
set(device_manager)
if(TARGET appmgr)
  set(device_manager MANAGER $<TARGET_FILE:appmgr>)
endif()
set(device_raw)
if(TARGET armlet_raw)
  set(device_raw RAW ${TESSALO_ARMLET_RAW})
endif()
tessalo_add_device_folder(device DIR ${TESSALO_DEVICE_DIR} PAK ${data_pak} ${device_raw}
                          ${device_manager})

# The device programs start from this folder (--root defaults to device/
# beside them), so building one builds the folder too.
foreach(program enginedemo armlethost)
  if(TARGET ${program})
    add_dependencies(${program} device)
  endif()
endforeach()

# The distribution folder build/dist/: "Data.pak" and "Armlet.raw" as the
# device folder has them, and the setup.ini that appmgr installs them by.
# setuplauncher run in this folder starts appmgr on it.
if(NOT TARGET armlet_raw)
  return()
endif()
set(TESSALO_DIST_DIR ${CMAKE_BINARY_DIR}/dist CACHE INTERNAL "The distribution folder")
set(dist_files Armlet.raw Data.pak)
add_custom_command(OUTPUT ${TESSALO_DIST_DIR}/setup.ini ${TESSALO_DIST_DIR}/Armlet.raw
                          ${TESSALO_DIST_DIR}/Data.pak
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TESSALO_DIST_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${TESSALO_ARMLET_RAW} ${TESSALO_DIST_DIR}/Armlet.raw
  COMMAND ${CMAKE_COMMAND} -E copy ${TESSALO_DEVICE_PAK} ${TESSALO_DIST_DIR}/Data.pak
  COMMAND ${CMAKE_COMMAND} -DOUT=${TESSALO_DIST_DIR}/setup.ini "-DFILES=${dist_files}"
          -P ${CMAKE_CURRENT_LIST_DIR}/write_setup_ini.cmake
  DEPENDS ${TESSALO_ARMLET_RAW} ${TESSALO_DEVICE_PAK} ${CMAKE_CURRENT_LIST_DIR}/write_setup_ini.cmake
  COMMENT "Distribution folder: setup.ini, Data.pak, Armlet.raw" VERBATIM)
add_custom_target(dist ALL DEPENDS ${TESSALO_DIST_DIR}/setup.ini)
add_dependencies(dist device armlet_raw)
foreach(program setuplauncher appmgr)
  if(TARGET ${program})
    add_dependencies(dist ${program})
  endif()
endforeach()
