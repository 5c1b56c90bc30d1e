// Which SDL 1.2 the tests really run on, when the run names one (CI runs them on both).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(Platform, RunsOnTheExpectedSdl) {
    const char* expected = std::getenv("VEXLET_EXPECT_SDL");
    if (!expected) GTEST_SKIP() << "VEXLET_EXPECT_SDL names no version";
    const SDL_version* v = SDL_Linked_Version();
    const std::string linked =
        std::to_string(v->major) + "." + std::to_string(v->minor) + "." + std::to_string(v->patch);
    EXPECT_EQ(linked, expected);
}
