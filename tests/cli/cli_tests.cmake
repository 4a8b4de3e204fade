# The exporter's tests run the program itself: they get its path and build it first.
file(GLOB cli_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_*.cpp)
foreach(src ${cli_test_sources})
  get_filename_component(name ${src} NAME_WE)
  target_compile_definitions(cli_${name} PRIVATE VELORA_EXPORT_PROGRAM="$<TARGET_FILE:velora_export>")
  add_dependencies(cli_${name} velora_export)
endforeach()
