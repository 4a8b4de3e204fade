# The presenters' tests: the main window's runs on a demo database made by
# the generator (linked through velora_cli).
target_include_directories(ui_test_main_window_presenter PRIVATE ${PROJECT_SOURCE_DIR}/tools/kordan_demo_db)
