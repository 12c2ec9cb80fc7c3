# Every package the build looks for, by the option that needs it: a part switched off is not
# looked for at all. Included from the top CMakeLists once the options are set.

find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)
if(TAVI_FUZZ)
  return()
endif()

if(TAVI_DESKTOP)
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets DBus)
  pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
endif()
if(TAVI_X11)
  find_package(X11 REQUIRED)
  foreach(part Xi Xtst xcb X11_xcb)
    if(NOT X11_${part}_FOUND)
      message(FATAL_ERROR "TAVI_X11 needs lib${part} (libxi-dev, libxtst-dev, libx11-xcb-dev), or -DTAVI_X11=OFF")
    endif()
  endforeach()
  pkg_check_modules(XCB_RECORD REQUIRED IMPORTED_TARGET xcb-record)
endif()
if(TAVI_PULSE)
  pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
endif()
if(TAVI_WAYLAND)
  find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
  pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
  pkg_check_modules(WAYLAND_CURSOR REQUIRED IMPORTED_TARGET wayland-cursor)
  pkg_check_modules(XKBCOMMON REQUIRED IMPORTED_TARGET xkbcommon)
  pkg_check_modules(WAYLAND_PROTOCOLS REQUIRED wayland-protocols)
  pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
  # KWin's fake input, which the shared Wayland connection binds for KDE's paste keystroke.
  find_package(PlasmaWaylandProtocols REQUIRED)
endif()

# An optional part that needs PACKAGE: ON requires it, OFF leaves the part out, and AUTO builds
# the part when the package is installed. AUTO looks again at every configure, so a part comes in
# once its packages are installed, in the same build folder. Sets <OPTION>_ENABLED.
function(tavi_optional_part option package description)
  set(${option} AUTO CACHE STRING "${description}: ON, OFF or AUTO (when ${package} is installed)")
  set_property(CACHE ${option} PROPERTY STRINGS AUTO ON OFF)
  if(${option} STREQUAL "AUTO")
    find_package(${package} QUIET)
    set(${option}_ENABLED ${${package}_FOUND} PARENT_SCOPE)
  elseif(${option})
    find_package(${package} REQUIRED)
    set(${option}_ENABLED ON PARENT_SCOPE)
  else()
    set(${option}_ENABLED OFF PARENT_SCOPE)
  endif()
endfunction()

# The tests. The JPEG layout tests make their files with libjpeg-turbo, and GLib is the oracle of
# the file-URL tests, both among the test packages: with TAVI_TESTS at AUTO, the tests are left out
# without them, as they are without GoogleTest, rather than failing the configure.
tavi_optional_part(TAVI_TESTS GTest "Build the tests and the soak drivers")
if(TAVI_TESTS_ENABLED)
  if(TAVI_TESTS STREQUAL "ON")
    set(mode REQUIRED)
  else()
    set(mode QUIET)
  endif()
  pkg_check_modules(TURBOJPEG ${mode} IMPORTED_TARGET libturbojpeg)
  pkg_check_modules(GLIB ${mode} IMPORTED_TARGET glib-2.0)
  if(NOT TURBOJPEG_FOUND OR NOT GLIB_FOUND)
    message(STATUS "Tests left out: libturbojpeg or GLib is missing (scripts/install-deps test installs them)")
    set(TAVI_TESTS_ENABLED OFF)
  endif()
  # The desktop sound tests record the null sink through libpulse's simple API; the Wayland ones
  # serve a bare compositor of their own.
  if(TAVI_TESTS_ENABLED AND TAVI_PULSE)
    pkg_check_modules(PULSE_SIMPLE REQUIRED IMPORTED_TARGET libpulse-simple)
  endif()
  if(TAVI_TESTS_ENABLED AND TAVI_WAYLAND)
    pkg_check_modules(WAYLAND_SERVER REQUIRED IMPORTED_TARGET wayland-server)
  endif()
endif()

# The benchmarks: the thumbnail benchmark's floor decodes with libjpeg-turbo directly (without
# it, that one is left out); the sound benchmark records through libpulse's simple API.
if(NOT TAVI_SANITIZE AND TAVI_DESKTOP AND TAVI_X11)
  tavi_optional_part(TAVI_BENCH benchmark "Build the benchmarks")
  if(TAVI_BENCH_ENABLED)
    pkg_check_modules(TURBOJPEG QUIET IMPORTED_TARGET libturbojpeg)
    if(TAVI_PULSE)
      pkg_check_modules(PULSE_SIMPLE REQUIRED IMPORTED_TARGET libpulse-simple)
    endif()
  endif()
endif()
