# The Debian package: cmake --build build --target package writes
# build/pendara_<version>_amd64.deb with the files of an install under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pendara)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGE_CONTACT "Pendara maintainers <maintainers@pendara.example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Lissajous figure drawing program and screen saver")
set(CPACK_PACKAGE_DESCRIPTION "\
Pendara draws Lissajous figures, the curves traced by a point whose x is
cos(m·θ) and whose y is sin(n·θ). Enter m and n, choose a precision and
watch the figure grow segment by segment while two radius lines turn in
their guide circles; pause it, preview it and print it.

The package also holds a screen saver that traces the figures inside a
black square bouncing across a background of changing colour, under
xscreensaver or on its own. Both programs have a Japanese user interface.")

# Libraries from what the programs link; the rest is named here: the
# Japanese fonts of every window, libcups (loaded at the first print, not
# linked), native Wayland windows, and the hosts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, libcups2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver, cups")

# The system's settings are a conffile in the sysconfdir of /usr (/etc):
# an upgrade or a reinstall keeps the administrator's values, dpkg asks
# where both they and the packaged defaults changed, and a purge removes
# them. (install_time.cmake puts the file there and the link beside the
# saver.)
if(IS_ABSOLUTE "${CMAKE_INSTALL_SYSCONFDIR}")
  set(PENDARA_PACKAGE_SETTINGS_DIR "${CMAKE_INSTALL_SYSCONFDIR}/pendara")
else()
  set(PENDARA_PACKAGE_SETTINGS_DIR "/${CMAKE_INSTALL_SYSCONFDIR}/pendara")
endif()
set(PENDARA_PACKAGE_SETTINGS "${PENDARA_PACKAGE_SETTINGS_DIR}/Pendara.ini")
foreach(control conffiles postrm)
  configure_file(debian/${control}.in ${CMAKE_CURRENT_BINARY_DIR}/debian/${control} @ONLY)
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_CURRENT_BINARY_DIR}/debian/conffiles ${CMAKE_CURRENT_BINARY_DIR}/debian/postrm)

set(CPACK_STRIP_FILES ON)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/deb_installed_size.cmake)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
