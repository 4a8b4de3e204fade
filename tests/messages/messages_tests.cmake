# Qt Test programs of the shared messages, on the offscreen platform.
find_package(Qt6 REQUIRED COMPONENTS Test)

# A Qt Test program from tests/<dir>/<name>.cpp, linked with the given
# libraries and run by CTest.
function(velora_add_qt_test dir name)
  set(target ${dir}_${name})
  add_executable(${target} ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${name}.cpp)
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}
                                               ${CMAKE_CURRENT_SOURCE_DIR}/${dir}
                                               ${CMAKE_CURRENT_SOURCE_DIR}/messages)
  target_link_libraries(${target} PRIVATE ${ARGN} Qt6::Test)
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

velora_add_qt_test(messages test_show_info velora_messages)
velora_add_qt_test(messages test_tone_outputs velora_messages)
if(ALSA_FOUND)
  target_compile_definitions(messages_test_tone_outputs PRIVATE VELORA_HAVE_ALSA)
endif()
if(ALSA_FOUND)
  # Again with a default device that opens (and discards the samples), so the
  # playing path runs on machines without a sound card too.
  add_test(NAME messages_test_tone_outputs_null_device COMMAND messages_test_tone_outputs)
  set_tests_properties(messages_test_tone_outputs_null_device PROPERTIES ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;ALSA_CONFIG_PATH=${CMAKE_CURRENT_SOURCE_DIR}/messages/alsa_null_device.conf")
endif()
