# Tests of a 64-bit Windows build run through wine64 (Debian's package);
# this machine cannot run 32-bit Windows programs, so that build is compiled
# and linked only.
set(VELORA_WINE /usr/lib/wine/wine64 CACHE FILEPATH "wine64, which runs the Windows tests")
if(CMAKE_SIZEOF_VOID_P EQUAL 8 AND EXISTS ${VELORA_WINE})
  set(VELORA_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE @ONLY)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
  set(VELORA_RUN_TESTS ON)
else()
  message(STATUS "No wine64 for this build: its tests are built, not run")
  set(VELORA_RUN_TESTS OFF)
endif()
