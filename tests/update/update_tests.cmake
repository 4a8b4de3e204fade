# The self-update tests run the signing tool and the openssl command, and
# the release window's test runs on Qt's offscreen platform with a main of
# its own.
file(GLOB update_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_*.cpp)
foreach(src ${update_test_sources})
  get_filename_component(name ${src} NAME_WE)
  target_compile_definitions(update_${name} PRIVATE
    VELORA_SIGN_PROGRAM="$<TARGET_FILE:velora-sign>"
    VELORA_UPDATE_TEST_DIR="${CMAKE_CURRENT_LIST_DIR}")
  target_link_libraries(update_${name} PRIVATE OpenSSL::Crypto)
  add_dependencies(update_${name} velora-sign)
endforeach()

find_package(Qt6 COMPONENTS Test QUIET)
if(TARGET velora_update_gui AND Qt6Test_FOUND AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/gui/test_cek_release_window.cpp)
  add_executable(update_cek_release_window ${CMAKE_CURRENT_LIST_DIR}/gui/test_cek_release_window.cpp)
  set_target_properties(update_cek_release_window PROPERTIES AUTOMOC ON)
  target_include_directories(update_cek_release_window PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(update_cek_release_window PRIVATE velora_update_gui velora_test_support_signing Qt6::Test)
  add_test(NAME update_cek_release_window COMMAND update_cek_release_window)
  set_tests_properties(update_cek_release_window PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
