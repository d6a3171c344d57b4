# Installing and packaging: the two programs, the menu entries, the icon,
# the AppStream metadata and the manual pages (`cmake --install`, any
# prefix), and the Debian package made from them (`cpack -G DEB`, see
# scripts/package).
include(GNUInstallDirs)

set(CALVENTA_APP_ID "app.calventa.Calventa")
# Kept in step with kProductURL in src/sidebar/http.h.
set(CALVENTA_HOMEPAGE "https://calventa.app")
set(CALVENTA_RELEASE_DATE "2026-12-15")
set(CALVENTA_PACKAGE_MAINTAINER "The Calventa developers <packages@calventa.app>"
    CACHE STRING "Maintainer field of the Debian package")

set(_data_src ${CMAKE_SOURCE_DIR}/data)
set(_data_bin ${CMAKE_BINARY_DIR}/data)
file(MAKE_DIRECTORY ${_data_bin})

install(TARGETS calventa calventactl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The icon, rendered at build time at the sizes menus and docks ask for,
# and the SVG itself for everything else.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(_icon_svg ${CMAKE_SOURCE_DIR}/frontend/src/calventa-app-icon.svg)
set(_data_outputs)
foreach(size 16 22 24 32 48 64 128 256 512)
  set(_png ${_data_bin}/icons/${size}x${size}/${CALVENTA_APP_ID}.png)
  add_custom_command(
    OUTPUT ${_png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_data_bin}/icons/${size}x${size}
    COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --keep-aspect-ratio
            --output=${_png} ${_icon_svg}
    DEPENDS ${_icon_svg}
    COMMENT "rendering the ${size}x${size} icon" VERBATIM)
  list(APPEND _data_outputs ${_png})
  install(FILES ${_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${_icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${CALVENTA_APP_ID}.svg)

# Manual pages, compressed as Debian installs them (man reads both forms).
foreach(page calventa.1 calventactl.1)
  add_custom_command(
    OUTPUT ${_data_bin}/${page}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${_data_src}/${page} ${_data_bin}/${page}
    COMMAND gzip -9nf ${_data_bin}/${page}
    DEPENDS ${_data_src}/${page} VERBATIM)
  list(APPEND _data_outputs ${_data_bin}/${page}.gz)
  install(FILES ${_data_bin}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(calventa_data ALL DEPENDS ${_data_outputs})

configure_file(${_data_src}/${CALVENTA_APP_ID}.metainfo.xml.in
               ${_data_bin}/${CALVENTA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${_data_bin}/${CALVENTA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The menu entries name the installed program, whose place is known only at
# install time (`cmake --install --prefix`, or cpack's /usr).
install(CODE "
  set(CALVENTA_APP_ID \"${CALVENTA_APP_ID}\")
  set(CALVENTA_DATA_SRC \"${_data_src}\")
  set(CALVENTA_DATA_BIN \"${_data_bin}\")
  set(CALVENTA_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(CALVENTA_DATADIR \"${CMAKE_INSTALL_DATADIR}\")")
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/install_desktop_entries.cmake)

# The Debian package: scripts/package, or `cpack -G DEB` in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME calventa)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Calventa developers")
set(CPACK_PACKAGE_CONTACT ${CALVENTA_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "desktop files, applications, weather and news in a floating orb")
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Calventa is a small orb floating near the edge of the screen. It opens"
  "into a panel that sorts the files on the desktop into category tabs,"
  "launches applications from folders, and shows a sidebar with the clock,"
  "the weather and the news. A settings window, a tray icon and a global"
  "hotkey complete it. calventactl is its command-line companion.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${CALVENTA_HOMEPAGE})
# Libraries come from dpkg-shlibdeps; the icon folders belong to the theme.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "hicolor-icon-theme")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
