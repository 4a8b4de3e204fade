# Qt Test programs of the main window, on the offscreen platform, against a
# demo database they make with the generator.
find_package(Qt6 REQUIRED COMPONENTS Test)
file(GLOB gui_window_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_main_window*.cpp)
foreach(src ${gui_window_tests})
  get_filename_component(name ${src} NAME_WE)
  set(target gui_${name})
  add_executable(${target} ${src})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  target_link_libraries(${target} PRIVATE velora_gui velora_cli velora_demo velora_test_support_app Qt6::Test)
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endforeach()

# The program as a person starts it for a picture: demo database, March 2017,
# preview; it ends with 0 only when the picture is saved and the preview open.
if(TARGET velora_exporter)
  add_test(NAME gui_velora_exporter_picture
           COMMAND velora_exporter --demo --from 01/03/2017 --to 31/03/2017 --preview
                   --screenshot ${CMAKE_CURRENT_BINARY_DIR}/gui-main-window.png)
  set_tests_properties(gui_velora_exporter_picture PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/gui-demo-data")
endif()
