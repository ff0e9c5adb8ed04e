# The steps of the install that depend on where it goes; run by
# cmake --install with the prefix of that install. Paths here are without
# DESTDIR, as file(INSTALL) wants them and the install manifest lists them.

# The settings of the whole system live in the sysconfdir, which
# GNUInstallDirs' rule makes of this install's prefix (given now, not when
# the build was configured): /etc for the prefixes / and /usr, /etc/opt/NAME
# for /opt/NAME, PREFIX/etc for any other, CMAKE_INSTALL_SYSCONFDIR itself
# where that is absolute. (The install script has taken the final "/" off
# the prefix: the prefix / is empty here.)
function(pendara_sysconfdir out)
  set(dir "${PENDARA_SYSCONFDIR}")
  set(prefix "${CMAKE_INSTALL_PREFIX}")
  if(IS_ABSOLUTE "${dir}")
    set(full "${dir}")
  elseif(prefix MATCHES "^/*$" OR prefix MATCHES "^/usr/*$")
    set(full "/${dir}")
  elseif(prefix MATCHES "^/opt/" AND NOT prefix MATCHES "^/opt/homebrew/")
    string(REGEX REPLACE "/+$" "" prefix "${prefix}")
    set(full "/${dir}${prefix}")
  else()
    set(full "${prefix}/${dir}")
  endif()
  cmake_path(NORMAL_PATH full)
  string(REGEX REPLACE "(.)/$" "\\1" full "${full}")
  set(${out} "${full}" PARENT_SCOPE)
endfunction()

# The settings file is SYSCONFDIR/pendara/Pendara.ini, and the saver finds
# it through a link beside itself, lib/pendara/Pendara.ini: a file of the
# system's configuration that the program still finds where it looks. A
# settings file that is there already holds the administrator's settings
# and is kept (and still recorded, so that uninstalling removes it like
# every other installed file); so is the plain Pendara.ini that an earlier
# install put beside the saver, which becomes the settings file where there
# is none yet.
pendara_sysconfdir(sysconfdir)
set(settings_dir "${sysconfdir}/pendara")
set(settings "${settings_dir}/Pendara.ini")
set(ini "${CMAKE_INSTALL_PREFIX}/${PENDARA_APP_DIR}/Pendara.ini")
if(EXISTS "$ENV{DESTDIR}${settings}" OR IS_SYMLINK "$ENV{DESTDIR}${settings}")
  message(STATUS "Keeping: $ENV{DESTDIR}${settings}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${settings}")
elseif(EXISTS "$ENV{DESTDIR}${ini}" AND NOT IS_SYMLINK "$ENV{DESTDIR}${ini}")
  message(STATUS "Keeping: $ENV{DESTDIR}${ini} as $ENV{DESTDIR}${settings}")
  file(MAKE_DIRECTORY "$ENV{DESTDIR}${settings_dir}")
  # A copy (the link below takes the old file's place): /etc and /usr may
  # be different file systems.
  file(COPY_FILE "$ENV{DESTDIR}${ini}" "$ENV{DESTDIR}${settings}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${settings}")
else()
  file(INSTALL "${PENDARA_SETTINGS_SOURCE}" DESTINATION "${settings_dir}"
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
# Relative where the settings lie under the prefix, so that a staged or
# moved install keeps finding them; absolute where they lie outside it
# (/etc for /usr), as Debian's policy wants links between top-level folders.
cmake_path(IS_PREFIX CMAKE_INSTALL_PREFIX "${settings}" NORMALIZE inside)
if(inside AND NOT CMAKE_INSTALL_PREFIX MATCHES "^/*$")
  cmake_path(GET ini PARENT_PATH ini_dir)
  file(RELATIVE_PATH link_target "${ini_dir}" "${settings}")
else()
  set(link_target "${settings}")
endif()
message(STATUS "Installing: $ENV{DESTDIR}${ini} -> ${link_target}")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${PENDARA_APP_DIR}")
file(CREATE_LINK "${link_target}" "$ENV{DESTDIR}${ini}" SYMBOLIC)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${ini}")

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
