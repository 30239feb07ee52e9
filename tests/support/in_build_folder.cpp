// Moves the test program into the build folder before its first test: the
// code under test opens res/... relative to the working directory, as the
// programs do, so the tests must stand where the build put res/, wherever
// the program was started from. An environment rather than a static
// initialiser, so that GoogleTest has noted the original folder first: its
// death tests go back there to start the program again.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

class InBuildFolder : public testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_EQ(0, chdir(GLASS_BUILD_FOLDER))
            << "expected to enter " << GLASS_BUILD_FOLDER << ", got: " << std::strerror(errno);
    }
};

testing::Environment* const inBuildFolder = testing::AddGlobalTestEnvironment(new InBuildFolder);

} // namespace
