// The chase example in a real X server (Xvfb), clicked by xdotool. Pictures come from its own D
// screenshot and are searched for the sheets' frames.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "layout.h"
#include "sector.h"
#include "x_session.h"

namespace {

using namespace testing_x;

Frames g_cars, g_player, g_obstacles;  // the computer cars', the player's, the obstacles' frames

struct Found {
    bool found = false;
    int x = 0, y = 0, frame = -1;
    double share = 0;  // of the frame's opaque pixels that show in their colours
};

using chase::Spot;

// The frame's opaque pixel nearest its centre.
Spot Anchor(const Frames::Frame& fr) {
    Spot best{fr.size / 2, fr.size / 2};
    int distance = 1 << 30;
    for (int y = 0; y < fr.size; ++y)
        for (int x = 0; x < fr.size; ++x) {
            const int d =
                (x - fr.size / 2) * (x - fr.size / 2) + (y - fr.size / 2) * (y - fr.size / 2);
            if (fr.Opaque(x, y) && d < distance) best = {x, y}, distance = d;
        }
    return best;
}

class Picture {
public:
    explicit Picture(SDL_Surface* s) : rgb_(640 * 480) {
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                Uint8 r, g, b;
                SDL_GetRGB(testing_sdl::GetPixel(s, x, y), s->format, &r, &g, &b);
                rgb_[y * 640 + x] = {r, g, b};
            }
        SDL_FreeSurface(s);
    }

    Rgb At(int x, int y) const { return rgb_[y * 640 + x]; }

    // Whether a pixel of the picture shows a sprite's colour: as it is, under another sprite's
    // shadow (grey 20 at alpha 110), or hidden by a spark, which the test cannot see through.
    static bool Covers(Rgb seen, Rgb colour) {
        auto shade = [](int c) { return c + (20 - c) * 110 / 255; };
        const Rgb shadowed{shade(colour.r), shade(colour.g), shade(colour.b)};
        const bool spark = Near(seen, {255, 230, 60}, 10) || Near(seen, {255, 255, 255}, 10);
        return Near(seen, colour, 10) || Near(seen, shadowed, 12) || spark;
    }

    // The share of the frame's opaque pixels that show at (x0, y0), giving up once more than
    // `misses` do not.
    double Shows(const Frames::Frame& fr, int x0, int y0, int misses) const {
        int seen = 0, wrong = 0;
        for (int y = 0; y < fr.size; ++y)
            for (int x = 0; x < fr.size; ++x) {
                if (!fr.Opaque(x, y)) continue;
                ++seen;
                const int px = x0 + x, py = y0 + y;
                if (px < 0 || py < 0 || px >= 640 || py >= 480 ||
                    !Covers(At(px, py), fr.Colour(x, y)))
                    if (++wrong > misses) return 0;
            }
        return seen ? 1.0 - static_cast<double>(wrong) / seen : 0;
    }

    // The best of the frames at positions within the box, if one shows well (a spark or a
    // neighbour's shadow may cover a few of its pixels).
    Found Best(const Frames& frames, int x0, int y0, int x1, int y1) const {
        Found best;
        for (int f = 0; f < frames.Count(); ++f)
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    const double share = Shows(frames[f], x, y, 40);
                    if (share >= 0.9 && share > best.share) best = {true, x, y, f, share};
                }
        return best;
    }

    // Every car of this sheet wholly inside the window.
    std::vector<Found> Cars(const Frames& sheet) const {
        // Where the picture shows some colour of the car sheet: a frame can stand only where its
        // pixel nearest the centre falls on one of those.
        std::vector<Rgb> palette;
        for (int f = 0; f < sheet.Count(); ++f)
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    if (sheet[f].Opaque(x, y) &&
                        std::none_of(palette.begin(), palette.end(),
                                     [&](Rgb c) { return Near(c, sheet[f].Colour(x, y), 0); }))
                        palette.push_back(sheet[f].Colour(x, y));
        std::vector<char> carish(640 * 480);
        for (int i = 0; i < 640 * 480; ++i)
            carish[i] = std::any_of(palette.begin(), palette.end(),
                                    [&](Rgb c) { return Covers(rgb_[i], c); });
        std::vector<Spot> anchors;
        for (int f = 0; f < sheet.Count(); ++f) anchors.push_back(Anchor(sheet[f]));
        std::vector<Found> cars;
        for (int y = 0; y <= 448; ++y)
            for (int x = 0; x <= 608; ++x) {
                bool maybe = false;
                for (int f = 0; f < 24 && !maybe; ++f) {
                    const Spot a = anchors[f];
                    maybe = carish[(y + a.y) * 640 + x + a.x] && Shows(sheet[f], x, y, 3) > 0;
                }
                if (!maybe) continue;
                const Found c = Best(sheet, x, y, x, y);
                if (!c.found) continue;
                bool near = false;
                for (Found& o : cars)
                    if (std::abs(o.x - c.x) < 8 && std::abs(o.y - c.y) < 8) {
                        near = true;
                        if (c.share > o.share) o = c;
                    }
                if (!near) cars.push_back(c);
            }
        return cars;
    }

private:
    std::vector<Rgb> rgb_;
};

bool Overlap(const Frames::Frame& a, int ax, int ay, const Frames::Frame& b, int bx, int by) {
    for (int y = 0; y < a.size; ++y)
        for (int x = 0; x < a.size; ++x)
            if (a.Opaque(x, y) && b.Opaque(ax + x - bx, ay + y - by)) return true;
    return false;
}

class ChaseWindow : public ProgramInX {
protected:
    void SetUp() override {
        MakeFolder("/tmp/vexlet-chase-window-XXXXXX", "Chase.bmp");
        for (const char* name : {"Player.bmp", "Voiture2.bmp", "Ground.bmp", "Obstacles.bmp"})
            testing_scratch::CopyFile(std::string(VEXLET_CHASE_ASSETS) + "/" + name,
                                      dir_ + "/" + name);
    }

    void Start() { ProgramInX::Start({VEXLET_CHASE, "--seed", "1"}); }

    std::unique_ptr<Picture> Shot() {
        SDL_Surface* s = ShotSurface();
        return s ? std::make_unique<Picture>(s) : nullptr;
    }

    void ClickAt(int x, int y) {
        Xdo("mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y) +
            " click 1");
    }

    std::string Caption() {
        std::string name = Output("xdotool getwindowname " + window_);
        return name.substr(0, name.find_last_not_of("\n") + 1);
    }

    // Waits until the player's car stands in the box (a car's top-left corner), in a picture;
    // what that picture shows there, or not found after five seconds.
    Found WaitForCar(int x0, int y0, int x1, int y1) {
        const auto start = Clock::now();
        Found car;
        while (!car.found && SecondsSince(start) < 5)
            if (auto p = Shot()) car = p->Best(g_player, x0, y0, x1, y1);
        return car;
    }
};

TEST_F(ChaseWindow, OpensUnderItsCaptionWithTheCarAtTheCentre) {
    Start();
    EXPECT_EQ(Caption(), "Chase");
    const Found car = WaitForCar(300, 220, 308, 228);
    ASSERT_TRUE(car.found);
    EXPECT_EQ(car.x, 304);
    EXPECT_EQ(car.y, 224);
    EXPECT_EQ(car.frame, 0);
}

// Clicks inside the loop, clear of the obstacles and off the boundaries between headings.
TEST_F(ChaseWindow, AClickedCarDrivesThereInItsHeadingsFrame) {
    Start();
    const struct { int x, y; } clicks[] = {{390, 200}, {250, 300}, {300, 200}, {400, 330}};
    int cx = 320, cy = 240;  // the car's centre
    for (const auto& c : clicks) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        const int heading = NearestHeading(cx, cy, c.x, c.y);
        ClickAt(c.x, c.y);
        // It stops within a step (150 pixels a second, one step a picture) of the point.
        const Found car = WaitForCar(c.x - 16 - 4, c.y - 16 - 4, c.x - 16 + 4, c.y - 16 + 4);
        ASSERT_TRUE(car.found) << "no car where the click was";
        EXPECT_EQ(car.frame / 3, heading);
        cx = car.x + 16;
        cy = car.y + 16;
    }
    EXPECT_EQ(Caption(), "Chase");
}

// Sent straight down, left, right and up, the player's car is drawn in headings 4, 6, 2 and 0.
TEST_F(ChaseWindow, ACarSentStraightIsDrawnInItsStraightHeading) {
    Start();
    const struct {
        const char* way;
        int x, y, heading;
    } legs[] = {
        {"down", 320, 330, 4}, {"left", 220, 330, 6}, {"right", 420, 330, 2}, {"up", 420, 230, 0}};
    for (const auto& leg : legs) {
        SCOPED_TRACE(leg.way);
        ClickAt(leg.x, leg.y);
        const Found car =
            WaitForCar(leg.x - 16 - 4, leg.y - 16 - 4, leg.x - 16 + 4, leg.y - 16 + 4);
        ASSERT_TRUE(car.found) << "no car where the click was";
        EXPECT_EQ(car.frame / 3, leg.heading);
    }
    EXPECT_EQ(Caption(), "Chase");
}

// The red cars on the straight top and bottom roads are drawn level, in heading 2 or 6.
TEST_F(ChaseWindow, RedCarsOnTheStraightRoadsAreDrawnLevel) {
    Start();
    int seen = 0;
    std::string headings;
    for (int look = 0; look < 8 && seen < 6; ++look) {
        auto p = Shot();
        ASSERT_TRUE(p);
        for (const Found& c : p->Cars(g_cars)) {
            const int cx = c.x + 16, cy = c.y + 16;
            if (!OnAStraight(cx, cy)) continue;
            ++seen;
            EXPECT_TRUE(c.frame / 3 == 2 || c.frame / 3 == 6)
                << "a red car at " << cx << ", " << cy << " in heading " << c.frame / 3;
        }
        Sleep(400);
    }
    EXPECT_GE(seen, 3) << "too few red cars seen on the straight roads";
}

TEST_F(ChaseWindow, AClickBehindAnObstacleCountsOneHitAndStopsAgainstIt) {
    Start();
    const chase::Obstacle cone = chase::kObstacles[0];  // straight above the car
    ClickAt(320, cone.y - 30);
    const auto start = Clock::now();
    while (Caption() == "Chase" && SecondsSince(start) < 5) Sleep(20);
    EXPECT_EQ(Caption(), "Chase \xE2\x80\x94 hits: 1");
    Sleep(300);  // the spark goes out
    auto p = Shot();
    ASSERT_TRUE(p);
    const Found shown = p->Best(g_obstacles, cone.x, cone.y, cone.x, cone.y);
    EXPECT_TRUE(shown.found && shown.frame == cone.frame) << "the cone is not where it stands";
    const Found car = p->Best(g_player, 300, cone.y, 308, cone.y + 60);
    ASSERT_TRUE(car.found) << "no car below the cone";
    EXPECT_EQ(car.frame / 3, 0) << "facing up";
    EXPECT_FALSE(
        Overlap(g_player[car.frame], car.x, car.y, g_obstacles[cone.frame], cone.x, cone.y));
    // Short of it by less than a step or two: its nose is all but on the cone's base.
    const int nose = car.y + g_player[car.frame].minY;
    int base = 0;
    for (int y = 0; y < chase::kObstacleSize; ++y)
        for (int x = 0; x < chase::kObstacleSize; ++x)
            if (g_obstacles[cone.frame].Opaque(x, y)) base = cone.y + y;
    EXPECT_GT(nose, base - 4);
    EXPECT_LT(nose, base + 8);
    EXPECT_EQ(Caption(), "Chase \xE2\x80\x94 hits: 1") << "a car that stands counts no more";
    KeepShot();
}

// The centre of the player's blue body in a picture, and how many of its pixels show.
struct Body {
    int n = 0;
    double x = 0, y = 0;
};

Body BlueBody(const Picture& p) {
    Body b;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (Near(p.At(x, y), {40, 90, 220}, 12)) ++b.n, b.x += x, b.y += y;
    if (b.n) b.x /= b.n, b.y /= b.n;
    return b;
}

// Driven straight up into the barrel from below, the car stops against it; sent up and to the
// right, it slides along the barrel, drives off within half a second and comes to rest at the
// point.
TEST_F(ChaseWindow, ACarStoppedUnderABarrelDrivesOffOnADiagonal) {
    Start();
    const chase::Obstacle barrel = chase::kObstacles[1];
    const int below = barrel.x + chase::kObstacleSize / 2;
    ClickAt(below, barrel.y + 65);
    ASSERT_TRUE(WaitForCar(below - 20, barrel.y + 45, below - 12, barrel.y + 53).found);
    ClickAt(below, barrel.y - 40);
    auto start = Clock::now();
    while (Caption() == "Chase" && SecondsSince(start) < 5) Sleep(20);
    ASSERT_EQ(Caption(), "Chase \xE2\x80\x94 hits: 1");
    const Found stopped = WaitForCar(below - 24, barrel.y, below - 8, barrel.y + 30);
    ASSERT_TRUE(stopped.found) << "no car under the barrel";
    auto p = Shot();
    ASSERT_TRUE(p);
    const Body before = BlueBody(*p);
    ASSERT_GT(before.n, 50);

    const int toX = 300, toY = 200;
    ClickAt(toX, toY);
    start = Clock::now();
    Sleep(400);
    p = Shot();
    ASSERT_TRUE(p);
    const Body after = BlueBody(*p);
    EXPECT_GT(std::hypot(after.x - before.x, after.y - before.y), 20.0)
        << "from (" << before.x << ", " << before.y << ") to (" << after.x << ", " << after.y
        << ") " << SecondsSince(start) << " s after the click";
    const Found car = WaitForCar(toX - 16 - 4, toY - 16 - 4, toX - 16 + 4, toY - 16 + 4);
    EXPECT_TRUE(car.found) << "not at the point";
    EXPECT_EQ(Caption(), "Chase \xE2\x80\x94 hits: 1") << "pressing, then sliding off, is one hit";
}

// Twenty seconds of clicks anywhere: the program lives, and all five cars stay wholly inside the
// window (the search looks only there).
TEST_F(ChaseWindow, TwentySecondsOfRandomClicks) {
    Start();
    std::mt19937 rng(20261222);
    // Twenty seconds of clicking, not counting the time the test takes to look at pictures, which
    // a sanitizer build makes long.
    double clicking = 0, nextLook = 2;
    int looks = 0;
    while (clicking < 20) {
        const auto t0 = Clock::now();
        ClickAt(static_cast<int>(rng() % 640), static_cast<int>(rng() % 480));
        Sleep(static_cast<int>(50 + rng() % 400));
        ASSERT_EQ(Finish(0), -1) << "the program died";
        clicking += SecondsSince(t0);
        if (clicking < nextLook) continue;
        nextLook += 4;
        ++looks;
        // Cars that touch may hide enough of each other for one picture, not for three.
        size_t most = 0;
        std::string where;
        for (int i = 0; i < 3 && most < 5; ++i)
            if (auto p = Shot()) {
                // Four red computer cars and the blue one.
                const std::vector<Found> red = p->Cars(g_cars), blue = p->Cars(g_player);
                if (blue.size() <= 1) most = std::max(most, red.size() + blue.size());
                where.clear();
                for (const Found& c : red)
                    where += " red (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")";
                for (const Found& c : blue)
                    where += " blue (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")";
            }
        EXPECT_EQ(most, 5u) << "after " << clicking << " s of clicks, cars at" << where;
    }
    EXPECT_EQ(looks, 5);
    QuitsOnEscape(2000);
}

}  // namespace

int main(int argc, char** argv) {
    return testing_x::RunInX(argc, argv, [] {
        const std::string assets = VEXLET_CHASE_ASSETS;
        return g_cars.Load(assets + "/Voiture2.bmp") && g_player.Load(assets + "/Player.bmp") &&
               g_obstacles.Load(assets + "/Obstacles.bmp", chase::kObstacleSize,
                                chase::kObstacleFrames);
    });
}
