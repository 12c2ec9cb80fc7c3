# The seam and the portable core, for the project and the fuzz build alike. Paths are from this
# folder, so that either can include it.
set(dir ${CMAKE_CURRENT_LIST_DIR})

# The seam: the headers in platform/ that the core and every backend include.
add_library(tavi_seam INTERFACE)
target_include_directories(tavi_seam INTERFACE ${dir})

# The portable core: it sees the seam and the standard library, never a Qt, X11 or PulseAudio
# header.
add_library(tavi_core STATIC
  ${dir}/app/AppDelegate.cpp
  ${dir}/app/AppDelegateDialSession.cpp
  ${dir}/app/AppDelegateStatusMenu.cpp
  ${dir}/app/DialPanel.cpp
  ${dir}/app/MenuHeaderView.cpp
  ${dir}/dial/DialView.cpp
  ${dir}/dial/DialViewDrawing.cpp
  ${dir}/dial/DialViewInput.cpp
  ${dir}/dial/DigitKey.cpp
  ${dir}/files/FileGrabberPasteboard.cpp
  ${dir}/files/FileGrabberRecentFiles.cpp
  ${dir}/files/FileGrabberThumbnails.cpp
  ${dir}/files/FileList.cpp
  ${dir}/files/FileURL.cpp
  ${dir}/paste/Paster.cpp
  ${dir}/shake/ShakeDetector.cpp
  ${dir}/sound/Sound.cpp)
target_link_libraries(tavi_core PUBLIC tavi_seam Threads::Threads)
