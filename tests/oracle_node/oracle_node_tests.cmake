# Tests of the Oracle-protocol test server: its own codec and logon crypto,
# its handling of hostile clients, and Oracle's own thin client (node-oracledb,
# installed by scripts/setup-deps into tests/oracle_node/node_modules) as the
# judge of its protocol. The node tests skip, saying why, when node or the
# package is missing.
find_program(VELORA_NODE_EXECUTABLE node)
if(NOT VELORA_NODE_EXECUTABLE)
  set(VELORA_NODE_EXECUTABLE "")
endif()
set(oracle_node_dir ${CMAKE_CURRENT_SOURCE_DIR}/oracle_node)
file(GLOB oracle_node_tests CONFIGURE_DEPENDS ${oracle_node_dir}/test_*.cpp)
foreach(src ${oracle_node_tests})
  get_filename_component(name ${src} NAME_WE)
  set(target oracle_node_${name})
  add_executable(${target} ${src})
  target_link_libraries(${target} PRIVATE oracle_test_server_core velora_app
                        GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    ORACLE_NODE_DIR="${oracle_node_dir}"
    NODE_EXECUTABLE="${VELORA_NODE_EXECUTABLE}"
    ORACLE_TEST_SERVER="$<TARGET_FILE:oracle_test_server>"
    KORDAN_DEMO_DB="$<TARGET_FILE:kordan_demo_db>")
  add_dependencies(${target} oracle_test_server kordan_demo_db)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST)
endforeach()
