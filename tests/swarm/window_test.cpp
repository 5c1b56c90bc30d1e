// The swarm example in a real X server (Xvfb), driven by xdotool: its keys change the count in
// the caption, and its own D screenshot shows many cars, red and blue, over their shadows.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "x_session.h"

namespace {

using namespace testing_x;

class SwarmWindow : public ProgramInX {
protected:
    void SetUp() override {
        MakeFolder("/tmp/vexlet-swarm-window-XXXXXX", "Swarm.bmp");
        for (const char* name : {"Voiture2.bmp", "Player.bmp", "Ground.bmp"})
            testing_scratch::CopyFile(std::string(VEXLET_SWARM_ASSETS) + "/" + name,
                                      dir_ + "/" + name);
    }

    std::string Caption() {
        std::string name = Output("xdotool getwindowname " + window_);
        return name.substr(0, name.find_last_not_of("\n") + 1);
    }

    // Waits up to five seconds for the caption to begin with the count of cars.
    bool WaitForCount(int cars) {
        const std::string start = "Swarm \xE2\x80\x94 " + std::to_string(cars) + " cars, ";
        const auto t0 = Clock::now();
        while (SecondsSince(t0) < 5) {
            if (Caption().rfind(start, 0) == 0) return true;
            Sleep(20);
        }
        return false;
    }
};

TEST_F(SwarmWindow, KeysChangeTheCountAndDSavesManyCarsOverTheirShadows) {
    ProgramInX::Start({VEXLET_SWARM, "--cars", "1000", "--seed", "3"});
    ASSERT_TRUE(WaitForCount(1000)) << Caption();
    Xdo("key Up");
    EXPECT_TRUE(WaitForCount(1500)) << Caption();
    Xdo("key Down Down");
    EXPECT_TRUE(WaitForCount(500)) << Caption();
    Xdo("key m");
    const auto t0 = Clock::now();
    while (Caption().find("(no masks)") == std::string::npos && SecondsSince(t0) < 5) Sleep(20);
    EXPECT_NE(Caption().find("(no masks)"), std::string::npos) << Caption();

    SDL_Surface* shot = ShotSurface();
    ASSERT_NE(shot, nullptr);
    SDL_Surface* ground = SDL_LoadBMP((dir_ + "/Ground.bmp").c_str());
    ASSERT_NE(ground, nullptr);
    // Red and blue car bodies, and ground under a shadow (grey 20 at alpha 110 over it).
    int red = 0, blue = 0, shadow = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            Rgb seen, under;
            Uint8 r, g, b;
            SDL_GetRGB(testing_sdl::GetPixel(shot, x, y), shot->format, &r, &g, &b);
            seen = {r, g, b};
            SDL_GetRGB(testing_sdl::GetPixel(ground, x, y), ground->format, &r, &g, &b);
            under = {r, g, b};
            auto shade = [](int c) { return c + (20 - c) * 110 / 255; };
            red += Near(seen, {200, 30, 40}, 10);
            blue += Near(seen, {40, 90, 220}, 10);
            shadow += Near(seen, {shade(under.r), shade(under.g), shade(under.b)}, 12) &&
                      !Near(seen, under, 12);
        }
    SDL_FreeSurface(ground);
    SDL_FreeSurface(shot);
    // A car shows up to about 150 pixels of its body's colour and casts about 300 of shadow; of
    // 500 most touch another (blue) and are covered in part by others.
    EXPECT_GT(red, 5 * 150) << "red cars";
    EXPECT_GT(blue, 100 * 150) << "blue cars";
    EXPECT_GT(shadow, 5000) << "shadows";
    KeepShot();
    QuitsOnEscape(3000);
}

}  // namespace

int main(int argc, char** argv) {
    return testing_x::RunInX(argc, argv, [] { return true; });
}
