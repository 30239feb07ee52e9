# The Windows build's tests (BUILD_TESTING), run by ctest through Wine (the
# toolchain's CMAKE_CROSSCOMPILING_EMULATOR): the unit tests, with
# GoogleTest compiled from the sources Debian's libgtest-dev installs.

set(GLASS_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, to build it for Windows")
if(EXISTS ${GLASS_GTEST_SOURCE}/CMakeLists.txt)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${GLASS_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  add_library(GTest::gtest ALIAS gtest)
  add_library(GTest::gtest_main ALIAS gtest_main)
  add_subdirectory(tests)
else()
  message(STATUS "GoogleTest's sources not found in ${GLASS_GTEST_SOURCE}: no unit tests for Windows")
endif()
