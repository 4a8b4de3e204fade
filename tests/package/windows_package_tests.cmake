# The Windows installer, made from this build as scripts/package makes it,
# installed and uninstalled silently under wine64 in a scratch Wine prefix
# (a shell script: it drives makensis, Wine and the installed program).
add_test(NAME package_windows_installer
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/test_windows_installer.sh ${PROJECT_BINARY_DIR} ${PROJECT_VERSION}
                 ${VELORA_WINE})
set_tests_properties(package_windows_installer PROPERTIES TIMEOUT 600)
