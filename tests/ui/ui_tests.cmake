# The presenters' tests: the main window's runs on a demo database made by
# the generator, the release window's on keys made by the openssl command.
target_link_libraries(ui_test_main_window_presenter PRIVATE velora_demo)
if(TARGET ui_test_release_window_presenter AND TARGET OpenSSL::Crypto)
  target_link_libraries(ui_test_release_window_presenter PRIVATE OpenSSL::Crypto)
endif()
