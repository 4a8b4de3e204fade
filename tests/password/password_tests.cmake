# Qt Test programs of the password prompt (velora_add_qt_test comes from
# messages/messages_tests.cmake).
velora_add_qt_test(password test_password_form velora_password)

# ActivePassw as other modules reach it: a module loaded at run time looks it
# up by name in the test program, which exports it as velora-exporter does.
add_library(password_caller_module MODULE ${CMAKE_CURRENT_SOURCE_DIR}/password/caller_module.cpp)
target_include_directories(password_caller_module PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(password_caller_module PRIVATE ${CMAKE_DL_LIBS})
velora_add_qt_test(password test_active_passw velora_password ${CMAKE_DL_LIBS})
set_target_properties(password_test_active_passw PROPERTIES ENABLE_EXPORTS ON)
target_compile_definitions(password_test_active_passw PRIVATE
  VELORA_CALLER_MODULE="$<TARGET_FILE:password_caller_module>")
add_dependencies(password_test_active_passw password_caller_module)

# Linking the library is enough: a program that never calls ActivePassw and
# is built without ENABLE_EXPORTS still exports it.
add_executable(password_export_probe ${CMAKE_CURRENT_SOURCE_DIR}/password/export_probe_main.cpp)
target_link_libraries(password_export_probe PRIVATE velora_password)
add_test(NAME password_linking_the_library_exports_ActivePassw
         COMMAND sh -c "nm -D --defined-only \"$1\" | grep -Eq ' T ActivePassw$'"
                 sh $<TARGET_FILE:password_export_probe>)

# The program file itself exports the entry (when the window's program is
# part of the build).
if(TARGET velora_exporter)
  # Skipped (77) in a build folder where only some targets were built.
  add_test(NAME password_velora_exporter_exports_ActivePassw
           COMMAND sh -c "test -e \"$1\" || exit 77; nm -D --defined-only \"$1\" | grep -Eq ' T ActivePassw$'"
                   sh $<TARGET_FILE:velora_exporter>)
  set_tests_properties(password_velora_exporter_exports_ActivePassw PROPERTIES SKIP_RETURN_CODE 77)
endif()
