# The layer-shell panel in the session's KWin. KWin offers fake input only to an executable whose
# desktop entry asks for it: the entry names this test program.
add_executable(tests_platform_wayland_layer_shell ${CMAKE_CURRENT_LIST_DIR}/LayerShellPanelTest.cpp
                                                 ${CMAKE_CURRENT_LIST_DIR}/XkbKeyTranslationTest.cpp)
target_include_directories(tests_platform_wayland_layer_shell PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(tests_platform_wayland_layer_shell PRIVATE tavi_wayland GTest::gtest GTest::gtest_main)
set(layer_shell_entry ${CMAKE_CURRENT_BINARY_DIR}/tavi-layer-shell-tests.desktop)
file(GENERATE OUTPUT ${layer_shell_entry} CONTENT "[Desktop Entry]
Type=Application
Name=Tavi layer-shell tests
Exec=$<TARGET_FILE:tests_platform_wayland_layer_shell>
NoDisplay=true
X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input
")
# One output at scale 1; two side by side at scale 2, where the panel draws at twice the pixels.
foreach(layout "1;1" "2;2")
  list(GET layout 0 scale)
  list(GET layout 1 outputs)
  add_test(NAME kde_layer_shell_panel_scale${scale}_outputs${outputs}
           COMMAND ${PROJECT_SOURCE_DIR}/tests/kde/kwin-session --entry ${layer_shell_entry} --scale ${scale}
                   --outputs ${outputs} $<TARGET_FILE:tests_platform_wayland_layer_shell>)
  set_tests_properties(kde_layer_shell_panel_scale${scale}_outputs${outputs} PROPERTIES LABELS kde TIMEOUT 180)
endforeach()
