# Client code for Wayland protocols of Debian's wayland-protocols, written by
# wayland-scanner at build time into the calling folder's build folder:
#   pendara_wayland_protocols(<list variable> stable/xdg-shell/xdg-shell.xml ...)
# appends each protocol's <short>-client.h and <short>-protocol.c, the short
# name without "-unstable-v1".
find_package(PkgConfig REQUIRED)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
if(NOT WAYLAND_PROTOCOLS_DIR)
  message(FATAL_ERROR "wayland-protocols is missing (scripts/setup.sh installs it)")
endif()
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)

function(pendara_wayland_protocols out)
  set(sources ${${out}})
  foreach(protocol ${ARGN})
    get_filename_component(name ${protocol} NAME_WE)
    string(REPLACE "-unstable-v1" "" short ${name})
    set(xml ${WAYLAND_PROTOCOLS_DIR}/${protocol})
    add_custom_command(
      OUTPUT ${short}-client.h ${short}-protocol.c
      COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${short}-client.h
      COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${short}-protocol.c
      DEPENDS ${xml})
    list(APPEND sources ${CMAKE_CURRENT_BINARY_DIR}/${short}-client.h ${CMAKE_CURRENT_BINARY_DIR}/${short}-protocol.c)
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
