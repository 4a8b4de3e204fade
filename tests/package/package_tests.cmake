# The Debian package, made from this build, installed into a scratch root and
# run there (a shell script: it drives cpack, dpkg and the installed
# programs). Only for a plain build with the window: a sanitizer build is not
# what gets packaged.
if(NOT VELORA_SANITIZE AND TARGET velora_exporter)
  add_test(NAME package_install
           COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/test_package.sh ${PROJECT_BINARY_DIR} ${PROJECT_VERSION})
  set_tests_properties(package_install PROPERTIES TIMEOUT 600)
endif()
