# The Windows build's tests (BUILD_TESTING), run by ctest through Wine (the
# toolchain's CMAKE_CROSSCOMPILING_EMULATOR): the unit tests, with
# GoogleTest compiled from the sources Debian's libgtest-dev installs, and
# the stand-in for ffmpeg that the windows round of scripts/run-tests.sh
# feeds --video to, in a folder of its own to put on PATH.
add_executable(fake_ffmpeg ${PROJECT_SOURCE_DIR}/tests/windows/fake_ffmpeg.cpp)
set_target_properties(fake_ffmpeg PROPERTIES OUTPUT_NAME ffmpeg RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fake-ffmpeg)

set(GLASS_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, to build it for Windows")
if(EXISTS ${GLASS_GTEST_SOURCE}/CMakeLists.txt)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${GLASS_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  add_library(GTest::gtest ALIAS gtest)
  add_library(GTest::gtest_main ALIAS gtest_main)
  add_subdirectory(tests)
  # The shows' entry: the command line split as in release 1.0, and paths
  # past MAX_PATH through the wide calls.
  add_executable(entry_test ${PROJECT_SOURCE_DIR}/tests/windows/entry_test.cpp ${CMAKE_CURRENT_LIST_DIR}/command_line.cpp)
  target_include_directories(entry_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(entry_test PRIVATE toolkit GTest::gtest_main GTest::gtest)
  add_test(NAME entry_test COMMAND entry_test WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
else()
  message(STATUS "GoogleTest's sources not found in ${GLASS_GTEST_SOURCE}: no unit tests for Windows")
endif()
