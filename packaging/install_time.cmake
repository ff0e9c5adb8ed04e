# The steps of the install that depend on where it goes; run by
# cmake --install with the prefix of that install. Paths here are without
# DESTDIR, as file(INSTALL) wants them and the install manifest lists them.

# The settings file beside the saver; a file that is there already holds the
# user's settings and is kept (and still recorded, so that uninstalling
# removes it like every other installed file).
set(ini "${CMAKE_INSTALL_PREFIX}/${PENDARA_APP_DIR}/Pendara.ini")
if(EXISTS "$ENV{DESTDIR}${ini}")
  message(STATUS "Keeping: $ENV{DESTDIR}${ini}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${ini}")
else()
  file(INSTALL "${PENDARA_SETTINGS_SOURCE}"
    DESTINATION "${CMAKE_INSTALL_PREFIX}/${PENDARA_APP_DIR}"
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()

# A stripped install (the package's) also drops the sections that strip
# leaves and nothing reads, as Debian's own packages do.
if(CMAKE_INSTALL_DO_STRIP AND PENDARA_STRIP)
  foreach(program "Pendara'" Pendara.scr)
    execute_process(COMMAND "${PENDARA_STRIP}" --remove-section=.comment --remove-section=.note
      "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${PENDARA_APP_DIR}/${program}"
      COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endif()

# A menu entry starts its program by name where the standard PATH finds the
# launchers, and by their full path anywhere else (~/.local/bin, /opt/...).
function(pendara_exec_value command out)
  set(bindir "${CMAKE_INSTALL_PREFIX}/${PENDARA_BINDIR}")
  cmake_path(NORMAL_PATH bindir)
  string(REGEX REPLACE "(.)/$" "\\1" bindir "${bindir}")
  if(bindir MATCHES "^(/usr/local/bin|/usr/bin|/bin)$")
    set(${out} "${command}" PARENT_SCOPE)
    return()
  endif()
  set(path "${bindir}/${command}")
  # Exec quoting of the desktop entry format: a path with reserved
  # characters goes in double quotes with ", `, $ and \ escaped; then the
  # string value escapes \ once more, and a field code sign is doubled.
  if(NOT path MATCHES "^[A-Za-z0-9/._+,@:=-]+$")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" path "${path}")
    set(path "\"${path}\"")
  endif()
  string(REPLACE "\\" "\\\\" path "${path}")
  string(REPLACE "%" "%%" path "${path}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

pendara_exec_value(pendara PENDARA_EXEC)
pendara_exec_value(pendara-saver PENDARA_SAVER_EXEC)
foreach(entry pendara pendara-saver-settings)
  set(target "${CMAKE_INSTALL_PREFIX}/${PENDARA_DATADIR}/applications/${entry}.desktop")
  message(STATUS "Installing: $ENV{DESTDIR}${target}")
  configure_file("${PENDARA_PACKAGING_DIR}/${entry}.desktop.in" "$ENV{DESTDIR}${target}" @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${target}")
endforeach()
