# Shared part of the MinGW-w64 toolchain files: Debian's "-posix" cross
# compilers (std::thread and std::mutex need the POSIX thread model) for the
# triple in VELORA_MINGW_TRIPLE, the C and C++ runtime linked statically so that
# each .exe runs with nothing beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${VELORA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELORA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VELORA_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${VELORA_MINGW_TRIPLE}-gcc-ar-posix)
set(CMAKE_RANLIB ${VELORA_MINGW_TRIPLE}-gcc-ranlib-posix)

# Headers and libraries of the target only (Debian's MinGW packages), programs
# of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${VELORA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
