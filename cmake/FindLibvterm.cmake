# libvterm (Debian's libvterm-dev) as the imported target Libvterm::vterm. pkg-config's answer
# is used where pkg-config is installed; without it the header and the library are found in
# the usual places, so nothing else is needed beside the package itself.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(PC_Libvterm QUIET vterm)
endif()
find_path(Libvterm_INCLUDE_DIR vterm.h HINTS ${PC_Libvterm_INCLUDE_DIRS})
find_library(Libvterm_LIBRARY vterm HINTS ${PC_Libvterm_LIBRARY_DIRS})
mark_as_advanced(Libvterm_INCLUDE_DIR Libvterm_LIBRARY)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Libvterm
  REQUIRED_VARS Libvterm_LIBRARY Libvterm_INCLUDE_DIR
  VERSION_VAR PC_Libvterm_VERSION
  REASON_FAILURE_MESSAGE "install libvterm-dev")

if(Libvterm_FOUND AND NOT TARGET Libvterm::vterm)
  add_library(Libvterm::vterm UNKNOWN IMPORTED)
  set_target_properties(Libvterm::vterm PROPERTIES
    IMPORTED_LOCATION ${Libvterm_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${Libvterm_INCLUDE_DIR})
endif()
