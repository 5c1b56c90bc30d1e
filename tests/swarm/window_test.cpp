// The swarm example in a real X server (Xvfb), driven by xdotool: its keys change the count in
// the caption, and its own D screenshot shows many cars over their shadows, most of them red.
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
        for (const char* name : {"SwarmRed.bmp", "SwarmBlue.bmp", "Ground.bmp"})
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

// Red and blue car bodies, and ground under a shadow (grey 20 at alpha 110 over it), in a
// picture of the swarm.
struct Colours {
    int red = 0, blue = 0, shadow = 0;
};

Colours Count(SDL_Surface* shot, SDL_Surface* ground) {
    Colours n;
    for (int y = 0; y < shot->h; ++y)
        for (int x = 0; x < shot->w; ++x) {
            Rgb seen, under;
            Uint8 r, g, b;
            SDL_GetRGB(testing_sdl::GetPixel(shot, x, y), shot->format, &r, &g, &b);
            seen = {r, g, b};
            SDL_GetRGB(testing_sdl::GetPixel(ground, x % ground->w, y % ground->h), ground->format,
                       &r, &g, &b);
            under = {r, g, b};
            auto shade = [](int c) { return c + (20 - c) * 110 / 255; };
            n.red += Near(seen, {200, 30, 40}, 10);
            n.blue += Near(seen, {40, 90, 220}, 10);
            n.shadow += Near(seen, {shade(under.r), shade(under.g), shade(under.b)}, 12) &&
                        !Near(seen, under, 12);
        }
    return n;
}

// At its default, a thousand cars, at most about a third of them blue: a car shows about 30
// pixels of its body's colour and casts about 80 of shadow.
TEST_F(SwarmWindow, OpensWithAThousandCarsMostOfThemRed) {
    ProgramInX::Start({VEXLET_SWARM, "--seed", "3"});
    ASSERT_TRUE(WaitForCount(1000)) << Caption();
    SDL_Surface* ground = SDL_LoadBMP((dir_ + "/Ground.bmp").c_str());
    ASSERT_NE(ground, nullptr);
    Colours all;
    for (int i = 0; i < 3; ++i) {
        SDL_Surface* shot = ShotSurface();
        ASSERT_NE(shot, nullptr);
        const Colours n = Count(shot, ground);
        SDL_FreeSurface(shot);
        all.red += n.red, all.blue += n.blue, all.shadow += n.shadow;
        Sleep(300);
    }
    SDL_FreeSurface(ground);
    EXPECT_GT(all.red, 3 * 400 * 30) << "red cars";
    EXPECT_GT(all.blue, 3 * 20 * 30) << "blue cars where cars meet";
    EXPECT_LT(all.blue * 2, all.red) << "a third of the cars blue at most";
    EXPECT_GT(all.shadow, 3 * 20000) << "shadows";
    KeepShot();
    QuitsOnEscape(3000);
}

TEST_F(SwarmWindow, KeysChangeTheCountAndMTheMasks) {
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
    QuitsOnEscape(3000);
}

// --size opens a window of that size, with the cars over all of it.
TEST_F(SwarmWindow, SizeGivesTheWindowsSize) {
    ProgramInX::Start({VEXLET_SWARM, "--size", "800x600", "--cars", "1500"});
    ASSERT_TRUE(WaitForCount(1500)) << Caption();
    const std::string geometry = Output("xdotool getwindowgeometry " + window_);
    EXPECT_NE(geometry.find("Geometry: 800x600"), std::string::npos) << geometry;
    SDL_Surface* shot = ShotSurface(54 + 800 * 3 * 600);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->w, 800);
    EXPECT_EQ(shot->h, 600);
    // Cars in the part beyond 640 x 480.
    int red = 0;
    for (int y = 480; y < 600; ++y)
        for (int x = 640; x < 800; ++x) {
            Uint8 r, g, b;
            SDL_GetRGB(testing_sdl::GetPixel(shot, x, y), shot->format, &r, &g, &b);
            red += Near({r, g, b}, {200, 30, 40}, 10);
        }
    SDL_FreeSurface(shot);
    EXPECT_GT(red, 10 * 30);
    QuitsOnEscape(3000);
}

}  // namespace

int main(int argc, char** argv) {
    return testing_x::RunInX(argc, argv, [] { return true; });
}
