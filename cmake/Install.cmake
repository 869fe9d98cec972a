# What `cmake --install` puts under the prefix, and the .deb that `cpack -G DEB` makes of it.
include(GNUInstallDirs)
set(TELVAN_APP_ID com.kolvar.TelvanDMX)
set(TELVAN_DATA ${PROJECT_SOURCE_DIR}/data)

install(TARGETS telvan-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TELVAN_BUILD_UI)
  install(TARGETS Telvan_DMX RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(DIRECTORY ${TELVAN_DATA}/LANGUAGE/ DESTINATION ${CMAKE_INSTALL_DATADIR}/telvan-dmx/LANGUAGE)
install(DIRECTORY ${TELVAN_DATA}/PROFILES/ DESTINATION ${CMAKE_INSTALL_DATADIR}/telvan-dmx/PROFILES)
install(FILES ${TELVAN_DATA}/${TELVAN_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TELVAN_DATA}/${TELVAN_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${TELVAN_DATA}/icons/${TELVAN_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${TELVAN_DATA}/icons/${TELVAN_APP_ID}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)

# Manual pages and the changelog go compressed, as Debian's policy asks.
set(telvan_compressed)
foreach(source man/Telvan_DMX.1 man/telvan-cli.1 package/changelog)
  get_filename_component(name ${source} NAME)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/packaged/${name}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/packaged
    COMMAND gzip -9n -c ${TELVAN_DATA}/${source} > ${output}
    DEPENDS ${TELVAN_DATA}/${source})
  list(APPEND telvan_compressed ${output})
endforeach()
add_custom_target(telvan_packaged_docs ALL DEPENDS ${telvan_compressed})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaged/Telvan_DMX.1.gz
              ${CMAKE_CURRENT_BINARY_DIR}/packaged/telvan-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaged/changelog.gz ${TELVAN_DATA}/package/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/telvan-dmx)

set(CPACK_PACKAGE_NAME telvan-dmx)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Kolvar)
set(CPACK_PACKAGE_CONTACT "Kolvar <support@kolvar.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configurator of the DE40217 DMX512 / Modbus converter")
# The synopsis comes from the summary; these lines are the extended description.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Telvan_DMX edits the communication parameters, the Modbus access\n"
    "table and the DMX default values of a DE40217 converter, shows every\n"
    "problem, the data area and the bus timing, tries the rules on the\n"
    "real slaves and updates the device over Ethernet. telvan-cli builds,\n"
    "checks and probes configurations without a screen.")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.kolvar.com/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Opened at run time for the version check, so the shared-library scan does not find it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4")
# Qt's own buttons (Yes, No, Cancel) in the user's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
