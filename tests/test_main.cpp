#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "surfaces.h"

namespace testing_sdl {

std::string ScratchPath(const std::string& name) {
    static std::string dir = [] {
        char tmpl[] = "/tmp/vexlet-test-XXXXXX";
        const char* d = mkdtemp(tmpl);
        return std::string(d ? d : "/tmp");
    }();
    return dir + "/" + name;
}

}  // namespace testing_sdl

namespace {

class SdlEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // ctest sets the dummy driver; a run by hand stays headless too.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_NE(testing_sdl::SetVideoDepth(32), nullptr) << SDL_GetError();
    }
    void TearDown() override { SDL_Quit(); }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // SDL may run threads of its own: death tests re-run the binary instead of forking it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::testing::AddGlobalTestEnvironment(new SdlEnvironment);
    return RUN_ALL_TESTS();
}
