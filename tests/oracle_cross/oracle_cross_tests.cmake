# Our Oracle driver against Oracle's own thin client and through the
# exporter, both over the Oracle-protocol test server (see oracle_node/).
set(oracle_cross_dir ${CMAKE_CURRENT_SOURCE_DIR}/oracle_cross)
file(GLOB oracle_cross_tests CONFIGURE_DEPENDS ${oracle_cross_dir}/test_*.cpp)
foreach(src ${oracle_cross_tests})
  get_filename_component(name ${src} NAME_WE)
  set(target oracle_cross_${name})
  add_executable(${target} ${src})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/oracle_node)
  target_link_libraries(${target} PRIVATE velora_app velora_test_support
                        GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    ORACLE_NODE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/oracle_node"
    NODE_EXECUTABLE="${VELORA_NODE_EXECUTABLE}"
    ORACLE_TEST_SERVER="$<TARGET_FILE:oracle_test_server>"
    KORDAN_DEMO_DB="$<TARGET_FILE:kordan_demo_db>"
    VELORA_EXPORT_PROGRAM="$<TARGET_FILE:velora_export>")
  add_dependencies(${target} oracle_test_server kordan_demo_db velora_export)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST)
endforeach()
