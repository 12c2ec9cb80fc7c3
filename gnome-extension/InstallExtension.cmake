# Runs at install time: copies the extension's form for the GNOME Shell installed on this machine
# now (not the one found when the build was configured, which may have been none) into the
# shell's extensions folder of the install prefix.
find_program(gnome_shell gnome-shell NO_CACHE)
set(major "")
if(gnome_shell)
  execute_process(COMMAND "${gnome_shell}" --version OUTPUT_VARIABLE version_text ERROR_QUIET
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX MATCH "^GNOME Shell ([0-9]+)" found "${version_text}")
  set(major "${CMAKE_MATCH_1}")
endif()
if(major STREQUAL "")
  # The form every GNOME Shell released since 2023 loads.
  set(form 45)
  message(STATUS "No GNOME Shell found: installing the GNOME Shell extension for GNOME 45 and later "
                 "(install again after installing GNOME Shell 43 or 44)")
elseif(major GREATER_EQUAL 45)
  set(form 45)
else()
  set(form 43)
endif()
if(NOT major STREQUAL "")
  message(STATUS "Installing the GNOME Shell extension for GNOME Shell ${major}")
endif()
set(source "${TAVI_EXTENSION_FORMS}/${form}/${TAVI_EXTENSION_UUID}")
# The form naming the agent installed under this prefix, not the build tree's.
tavi_installed_extension("${TAVI_EXTENSION_FORMS}" ${form} "${TAVI_BINDIR}" extension)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${TAVI_DATADIR}/gnome-shell/extensions/${TAVI_EXTENSION_UUID}"
     TYPE FILE FILES "${source}/metadata.json" "${extension}")
