# The exporter's tests run the program itself: they get its path and build it first.
file(GLOB cli_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_*.cpp)
foreach(src ${cli_test_sources})
  get_filename_component(name ${src} NAME_WE)
  if(NOT TARGET cli_${name})
    continue()  # left out of this build
  endif()
  target_compile_definitions(cli_${name} PRIVATE VELORA_EXPORT_PROGRAM="$<TARGET_FILE:velora_export>")
  add_dependencies(cli_${name} velora_export)
endforeach()

# The fault trials (kills, a full disk, a stalled server) in their short
# form; the Windows program's are in wine/export_under_wine.py.
if(WIN32)
  # The Windows program starts and answers (under Wine); its --help names the
  # settings file it reads.
  if(VELORA_RUN_TESTS)
    add_test(NAME cli_velora_export_version
             COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:velora_export> --version)
    set_tests_properties(cli_velora_export_version PROPERTIES
      PASS_REGULAR_EXPRESSION "^velora-export ${PROJECT_VERSION}")
    add_test(NAME cli_velora_export_help COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:velora_export> --help)
    set_tests_properties(cli_velora_export_help PROPERTIES
      PASS_REGULAR_EXPRESSION "settings file to read \\(default: [A-Z]:.*\\\\velora-exporter\\.ini\\)")
  endif()
  return()
endif()
set(cli_trial_command /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/../trials/export_trials.py --short
    --exporter $<TARGET_FILE:velora_export>)
if(TARGET oracle_test_server)
  list(APPEND cli_trial_command --oracle-server $<TARGET_FILE:oracle_test_server>)
endif()
add_test(NAME cli_export_trials COMMAND ${cli_trial_command})
set_tests_properties(cli_export_trials PROPERTIES TIMEOUT 300)
