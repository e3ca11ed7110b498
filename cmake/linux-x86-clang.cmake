# The 32-bit x86 Linux build with clang instead of g++: the fuzz targets need clang's
# libFuzzer. Everything else is as in linux-x86.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/linux-x86.cmake)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
