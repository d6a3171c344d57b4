# Runs at install time: writes the two menu entries with the Exec of the
# program as installed under CMAKE_INSTALL_PREFIX (DESTDIR left out), and
# installs them. Set by the install code before it: CALVENTA_APP_ID,
# CALVENTA_DATA_SRC, CALVENTA_DATA_BIN, CALVENTA_BINDIR, CALVENTA_DATADIR.
if(IS_ABSOLUTE "${CALVENTA_BINDIR}")
  set(_bindir "${CALVENTA_BINDIR}")
else()
  set(_bindir "${CMAKE_INSTALL_PREFIX}/${CALVENTA_BINDIR}")
endif()
if(IS_ABSOLUTE "${CALVENTA_DATADIR}")
  set(_datadir "${CALVENTA_DATADIR}")
else()
  set(_datadir "${CMAKE_INSTALL_PREFIX}/${CALVENTA_DATADIR}")
endif()
set(_program "${_bindir}/calventa")
if(_program MATCHES "[\n\r]")
  message(FATAL_ERROR "calventa cannot be installed under a path with a line break: ${_program}")
endif()

if(_bindir STREQUAL "/usr/bin" OR _bindir STREQUAL "/usr/local/bin")
  # On every user's PATH: menus show the plain command.
  set(CALVENTA_EXEC "calventa")
  set(CALVENTA_TRYEXEC "calventa")
elseif(_program MATCHES "^[A-Za-z0-9_./+-]+$")
  set(CALVENTA_EXEC "${_program}")
  set(CALVENTA_TRYEXEC "${_program}")
else()
  # Quoted by the Desktop Entry rules, then escaped for the key file.
  string(REPLACE "\\" "\\\\" _q "${_program}")
  string(REPLACE "\"" "\\\"" _q "${_q}")
  string(REPLACE "`" "\\`" _q "${_q}")
  string(REPLACE "$" "\\$" _q "${_q}")
  string(REPLACE "%" "%%" _q "${_q}")
  set(_q "\"${_q}\"")
  string(REPLACE "\\" "\\\\" CALVENTA_EXEC "${_q}")
  string(REPLACE "\\" "\\\\" CALVENTA_TRYEXEC "${_program}")
endif()

foreach(entry "${CALVENTA_APP_ID}" "${CALVENTA_APP_ID}.Settings")
  configure_file("${CALVENTA_DATA_SRC}/${entry}.desktop.in"
                 "${CALVENTA_DATA_BIN}/${entry}.desktop" @ONLY)
  file(INSTALL DESTINATION "${_datadir}/applications" TYPE FILE
       FILES "${CALVENTA_DATA_BIN}/${entry}.desktop")
endforeach()
