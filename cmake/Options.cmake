# The backends' options checked against each other, before any package is looked for: a backend
# that needs another names it, and the configure stops with what to switch.

# Without the desktop agent no backend is built, whatever its option says.
if(NOT TAVI_DESKTOP)
  foreach(option TAVI_X11 TAVI_WAYLAND TAVI_GNOME TAVI_KDE TAVI_WLROOTS TAVI_PULSE)
    set(${option} OFF)
  endforeach()
  message(STATUS "TAVI_DESKTOP is off: the core, the simulated platform, the Linux library and the unit tests only")
  return()
endif()

set(problems)
# GNOME's own services are the pointer, the keys and the window in front; the dial's windows run on
# XWayland through x11/, and the paste keystroke's keymap is read there.
if(TAVI_GNOME AND NOT TAVI_X11)
  list(APPEND problems "TAVI_GNOME needs TAVI_X11: GNOME's dial windows and paste keymap come from XWayland through the X11 backend")
endif()
# KDE's clipboard, keystroke and dial are on the agent's Wayland connection; the keystroke waits
# for the modifiers the user holds as XWayland sees them (x11/).
if(TAVI_KDE AND NOT TAVI_WAYLAND)
  list(APPEND problems "TAVI_KDE needs TAVI_WAYLAND: KDE's clipboard, paste keystroke and dial use the Wayland backend")
endif()
if(TAVI_KDE AND NOT TAVI_X11)
  list(APPEND problems "TAVI_KDE needs TAVI_X11: KDE's paste waits for held modifiers as XWayland sees them")
endif()
if(TAVI_WLROOTS AND NOT TAVI_WAYLAND)
  list(APPEND problems "TAVI_WLROOTS needs TAVI_WAYLAND: the wlroots backend works on the agent's Wayland connection")
endif()
if(NOT TAVI_X11 AND NOT TAVI_GNOME AND NOT TAVI_KDE AND NOT TAVI_WLROOTS)
  list(APPEND problems "no session backend is on (TAVI_X11, TAVI_GNOME, TAVI_KDE, TAVI_WLROOTS): switch one on, or \
build the core alone with -DTAVI_DESKTOP=OFF")
endif()
if(problems)
  list(JOIN problems "\n  " text)
  set(advice "")
  if(text MATCHES " needs ")
    set(advice "\nSwitch the backend that needs another off as well (e.g. -DTAVI_GNOME=OFF), or the one it needs back on.")
  endif()
  message(FATAL_ERROR "Build options that do not fit together:\n  ${text}${advice}")
endif()
if(TAVI_WAYLAND AND NOT TAVI_KDE AND NOT TAVI_WLROOTS)
  message(STATUS "TAVI_WAYLAND is on with neither TAVI_KDE nor TAVI_WLROOTS: the Wayland backend is built but no session uses it")
endif()

set(sessions)
foreach(session X11 GNOME KDE WLROOTS)
  if(TAVI_${session})
    list(APPEND sessions ${session})
  endif()
endforeach()
if(TAVI_PULSE)
  set(sound PulseAudio)
else()
  set(sound "none (TAVI_PULSE is off)")
endif()
list(JOIN sessions ", " sessions)
message(STATUS "Tavi sessions: ${sessions}; sound: ${sound}")
