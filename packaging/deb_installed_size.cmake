# Run by CPack once it has made the Debian package (CPACK_POST_BUILD_SCRIPTS):
# the package's Installed-Size counted as dpkg-gencontrol counts it (every
# file and link its size in KiB, rounded up; every folder 1 KiB), which
# CPack's own count overstates about twofold, and the package made again
# with it by dpkg-deb. The files, their times (SOURCE_DATE_EPOCH's where it
# is set), modes and md5sums stay as CPack made them.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${deb}.tree")
  file(REMOVE_RECURSE "${tree}")
  # Unpacked under the umask packages are made with, whoever runs it.
  execute_process(COMMAND sh -c "umask 022 && exec dpkg-deb -R \"$0\" \"$1\"" "${deb}" "${tree}"
                  COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${tree}" "${tree}/*")
  set(kib 1)  # the package's root folder
  foreach(entry IN LISTS entries)
    if(entry MATCHES "^DEBIAN(/|$)")
      continue()
    endif()
    if(IS_SYMLINK "${tree}/${entry}")
      file(READ_SYMLINK "${tree}/${entry}" target)
      string(LENGTH "${target}" bytes)
    elseif(IS_DIRECTORY "${tree}/${entry}")
      set(bytes 1)
    else()
      file(SIZE "${tree}/${entry}" bytes)
    endif()
    math(EXPR kib "${kib} + (${bytes} + 1023) / 1024")
  endforeach()
  file(READ "${tree}/DEBIAN/control" control)
  string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\n" control "${control}")
  file(WRITE "${tree}/DEBIAN/control" "${control}")
  execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip -b "${tree}" "${deb}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
