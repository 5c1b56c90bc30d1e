#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "scratch.h"
#include "surfaces.h"

#if defined(__SANITIZE_ADDRESS__)
// A sheet that claims absurd dimensions makes SDL (and a mask of it) ask for gigabytes: let that
// fail as malloc does, with a null pointer, instead of ending the test.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace testing_sdl {

namespace {
std::string g_scratch;  // made on first use, removed when the tests end
}

std::string ScratchPath(const std::string& name) {
    if (g_scratch.empty()) {
        char tmpl[] = "/tmp/vexlet-test-XXXXXX";
        if (mkdtemp(tmpl)) g_scratch = tmpl;
    }
    return (g_scratch.empty() ? std::string("/tmp") : g_scratch) + "/" + name;
}

void RemoveScratch() {
    testing_scratch::RemoveTree(g_scratch);
    g_scratch.clear();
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
    void TearDown() override {
        SDL_Quit();
        testing_sdl::RemoveScratch();
    }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // SDL may run threads of its own: death tests re-run the binary instead of forking it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::testing::AddGlobalTestEnvironment(new SdlEnvironment);
    return RUN_ALL_TESTS();
}
