# The Win32 windows, each opened and driven through its controls by a test
# program under Wine on a virtual display (Xvfb). One ctest per program (a
# display each), run one at a time: they share a Wine prefix of their own.
if(VELORA_RUN_TESTS)
  set(VELORA_DISPLAY_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix-display)
  get_filename_component(VELORA_WINE_DIR ${VELORA_WINE} DIRECTORY)
  set(VELORA_WINESERVER ${VELORA_WINE_DIR}/wineserver)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/wine-run-display.in ${CMAKE_BINARY_DIR}/wine-run-display
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE @ONLY)
endif()

function(velora_add_window_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
  if(VELORA_RUN_TESTS)
    add_test(NAME ${name} COMMAND ${CMAKE_BINARY_DIR}/wine-run-display $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL ON TIMEOUT 180)
  endif()
endfunction()

# The password prompt through ActivePassw, called by a DLL loaded into the
# test program, as another module would.
add_library(win32_active_passw_caller SHARED ${CMAKE_CURRENT_LIST_DIR}/active_passw_caller.cpp)
set_target_properties(win32_active_passw_caller PROPERTIES PREFIX "")
velora_add_window_test(win32_password_window ${CMAKE_CURRENT_LIST_DIR}/password_window_test.cpp)
target_link_libraries(win32_password_window PRIVATE velora_win32_active_passw)
target_compile_definitions(win32_password_window PRIVATE
  ACTIVE_PASSW_CALLER="$<TARGET_FILE_NAME:win32_active_passw_caller>")
add_dependencies(win32_password_window win32_active_passw_caller)
if(VELORA_RUN_TESTS)
  # The entry is in each program's export table by its plain name.
  foreach(program win32_password_window velora-exporter)
    if(TARGET ${program})
      add_test(NAME ${program}_exports_active_passw
               COMMAND sh -c "${CMAKE_OBJDUMP} -p \"$0\" | grep -qE ' ActivePassw$'" $<TARGET_FILE:${program}>)
    endif()
  endforeach()
endif()

# The replacement script run by Wine's cmd (no display needed), and the
# release window that writes and starts it. The stand-in for a new build is
# small, so that the Windows build checks its signature.
if(TARGET velora_win32_release)
  add_executable(win32_started_marker ${CMAKE_CURRENT_LIST_DIR}/started_marker.cpp)
  target_link_options(win32_started_marker PRIVATE -s)
  add_executable(win32_self_replace_batch_cmd ${CMAKE_CURRENT_LIST_DIR}/self_replace_batch_cmd_test.cpp)
  target_link_libraries(win32_self_replace_batch_cmd PRIVATE velora_update GTest::gtest GTest::gtest_main)
  target_compile_definitions(win32_self_replace_batch_cmd PRIVATE
    STARTED_MARKER="$<TARGET_FILE_NAME:win32_started_marker>")
  add_dependencies(win32_self_replace_batch_cmd win32_started_marker)
  if(VELORA_RUN_TESTS)
    add_test(NAME win32_self_replace_batch_cmd COMMAND win32_self_replace_batch_cmd)
    set_tests_properties(win32_self_replace_batch_cmd PROPERTIES TIMEOUT 180)
  endif()
endif()

if(TARGET velora_win32_release)
  velora_add_window_test(win32_release_window ${CMAKE_CURRENT_LIST_DIR}/release_window_test.cpp)
  target_link_libraries(win32_release_window PRIVATE velora_win32_release velora_crypto velora_test_support_signing ws2_32)
  target_compile_definitions(win32_release_window PRIVATE
    STARTED_MARKER="$<TARGET_FILE_NAME:win32_started_marker>")
  add_dependencies(win32_release_window win32_started_marker)
endif()

# The main window against the Oracle-protocol test server, a Linux program:
# taken from the Linux build beside this one (scripts/test builds that
# first); without it the window test runs the parts that need no server.
if(TARGET velora_win32_main)
  velora_add_window_test(win32_main_window ${CMAKE_CURRENT_LIST_DIR}/main_window_test.cpp)
  target_link_libraries(win32_main_window PRIVATE velora_win32_main)
  set(VELORA_HOST_BUILD_DIR ${PROJECT_SOURCE_DIR}/build/release CACHE PATH
      "A Linux build whose oracle-test-server and kordan-demo-db serve the Windows window tests")
  set(host_server ${VELORA_HOST_BUILD_DIR}/tools/oracle_test_server/oracle-test-server)
  set(host_demo_db ${VELORA_HOST_BUILD_DIR}/tools/kordan_demo_db/kordan-demo-db)
  if(VELORA_RUN_TESTS AND EXISTS ${host_server} AND EXISTS ${host_demo_db})
    add_test(NAME win32_main_window_over_oracle
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/with-oracle-test-server ${host_server} ${host_demo_db}
                     ${CMAKE_BINARY_DIR}/wine-run-display $<TARGET_FILE:win32_main_window>
                     --gtest_filter=*ConnectsPreviews*)
    set_tests_properties(win32_main_window_over_oracle PROPERTIES RUN_SERIAL ON TIMEOUT 300)
  endif()
endif()

# The message boxes and ShowInfo's tone.
if(TARGET velora_win32_main)
  velora_add_window_test(win32_message_boxes ${CMAKE_CURRENT_LIST_DIR}/message_boxes_test.cpp)
  target_link_libraries(win32_message_boxes PRIVATE velora_win32_main velora_test_support)
endif()
