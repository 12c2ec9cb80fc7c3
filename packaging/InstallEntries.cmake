# Runs at install time, when CMAKE_INSTALL_PREFIX is the prefix actually installed to.
set(TAVI_EXECUTABLE "${CMAKE_INSTALL_PREFIX}/${TAVI_BINDIR}/tavi")
configure_file("${TAVI_ENTRY_TEMPLATE}" "${TAVI_ENTRY_OUTPUT}" @ONLY)

file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${TAVI_DATADIR}/applications" TYPE FILE
     FILES "${TAVI_ENTRY_OUTPUT}")

# A prefix inside the home folder is one user's install, started at that user's logins only;
# any other prefix starts it for everyone.
set(home "$ENV{HOME}")
cmake_path(IS_PREFIX home "${CMAKE_INSTALL_PREFIX}" NORMALIZE for_one_user)
if(home AND for_one_user)
  set(config_home "$ENV{XDG_CONFIG_HOME}")
  if(NOT config_home)
    set(config_home "${home}/.config")
  endif()
  set(autostart "${config_home}/autostart")
else()
  set(autostart /etc/xdg/autostart)
endif()
file(INSTALL DESTINATION "${autostart}" TYPE FILE FILES "${TAVI_ENTRY_OUTPUT}")
