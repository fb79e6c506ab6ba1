# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the posix thread
# model, so that std::thread and std::mutex work), running the programs under
# wine. Use:
#   cmake -S . -B build-win -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DZQV_BENCH=OFF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZQV_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZQV_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZQV_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZQV_MINGW_PREFIX}-windres)
set(CMAKE_AR ${ZQV_MINGW_PREFIX}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${ZQV_MINGW_PREFIX}-gcc-ranlib-posix CACHE FILEPATH "")

# Programs and DLLs carry their own C++ run time and thread library, so that
# wine needs no DLLs of the cross compiler.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Tests and test discovery run the programs under wine, each in the wine
# prefix its test was given (scripts/wine-run.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)

# Libraries and headers come from the cross compiler's tree only; the build's
# own tools from the machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ZQV_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
