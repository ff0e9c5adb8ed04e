# Removes every file and link that an install put in place (the list it
# wrote, DESTDIR included), then the package's own folders once empty.
# Shared folders (bin/, share/...) stay.
#   cmake -DINSTALLED=BUILD/installed_files.txt -P uninstall.cmake
if(NOT INSTALLED OR NOT EXISTS "${INSTALLED}")
  message(FATAL_ERROR "No list of installed files: ${INSTALLED} (nothing was installed from this build)")
endif()
file(STRINGS "${INSTALLED}" files)
set(own_folders)
foreach(file IN LISTS files)
  if(IS_SYMLINK "${file}" OR EXISTS "${file}")
    message(STATUS "Removing: ${file}")
    file(REMOVE "${file}")
    if(IS_SYMLINK "${file}" OR EXISTS "${file}")
      message(FATAL_ERROR "Cannot remove ${file}")
    endif()
  endif()
  # The folders of its own are named after it: the programs' (lib/), the
  # documentation's and the settings' (in the sysconfdir, wherever that is).
  if(file MATCHES "^(.*/pendara)/[^/]+$")
    list(APPEND own_folders "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES own_folders)
foreach(folder IN LISTS own_folders)
  # rmdir removes a folder only when it is empty: anything the user put
  # there stays.
  execute_process(COMMAND rmdir -- "${folder}" ERROR_QUIET)
endforeach()
