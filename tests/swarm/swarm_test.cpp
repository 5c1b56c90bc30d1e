// The swarm example's pass, on the dummy video driver, with a clock that the tests set.
#include "swarm.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "example_fixture.h"
#include "run_program.h"
#include "surfaces.h"

int SwarmMain(int argc, char** argv);  // demo/swarm/main.cpp, with main renamed

namespace {

using swarm::Swarm;
using testing_example::Caption;

void Key(SDLKey sym) { testing_example::PushKey(sym); }

using Pair = std::pair<const Vexlet*, const Vexlet*>;

// The pairs as a set, each ordered by address, so that two lists can be compared.
std::set<Pair> AsSet(const std::vector<std::pair<Vexlet*, Vexlet*>>& pairs) {
    std::set<Pair> s;
    for (const auto& [a, b] : pairs) s.insert(std::minmax<const Vexlet*>(a, b));
    return s;
}

// Every pair of cars whose opaque pixels meet, by the double loop.
std::set<Pair> DoubleLoop(Swarm& g) {
    std::set<Pair> s;
    for (int i = 0; i < g.Cars(); ++i)
        for (int j = i + 1; j < g.Cars(); ++j)
            if (g.Car(i).SpriteHitPixel(&g.Car(j)))
                s.insert(std::minmax<const Vexlet*>(&g.Car(i), &g.Car(j)));
    return s;
}

class SwarmGame : public testing_example::ExampleTest {
protected:
    void SetUp() override {
        EnterWith("/tmp/vexlet-swarm-XXXXXX", VEXLET_SWARM_ASSETS,
                  {swarm::kRedSheet, swarm::kBlueSheet, swarm::kGround}, 1000);
        OpenScreen();
    }

    void TearDown() override {
        game_.reset();
        ExampleTest::TearDown();
    }

    Swarm& Start(int cars, unsigned seed = 1, bool ownShadows = false) {
        testing_example::DrainEvents();
        game_ = std::make_unique<Swarm>(seed, cars, ownShadows);
        EXPECT_TRUE(game_->Load()) << SDL_GetError();
        game_->Frame(screen_);
        return *game_;
    }

    bool Pass(int ms = 16) {
        testing_clock::ticks += static_cast<Uint32>(ms);
        return game_->Frame(screen_);
    }

    // The colour the screen shows at (x, y).
    SDL_Color At(int x, int y) const {
        SDL_Color c{};
        SDL_GetRGB(testing_sdl::GetPixel(screen_, x, y), screen_->format, &c.r, &c.g, &c.b);
        return c;
    }

    std::unique_ptr<Swarm> game_;
};

// Over passes of a driving swarm, one Hits finds exactly the double loop's pairs, marks exactly
// the cars in them, and finds the same pairs with the masks off as on.
TEST_F(SwarmGame, FindsThePairsOfTheDoubleLoopWithMasksAndWithout) {
    Swarm& g = Start(swarm::kStartCars);
    for (int pass = 0; pass < 6; ++pass) {
        SCOPED_TRACE(testing::Message() << "pass " << pass);
        Pass(pass * 37);  // far apart, so that the cars move
        const std::set<Pair> expected = DoubleLoop(g);
        ASSERT_GT(expected.size(), 20u) << "a thousand cars in the window should touch";
        EXPECT_EQ(AsSet(g.Pairs()), expected);
        EXPECT_EQ(g.Pairs().size(), expected.size()) << "each pair once";
        for (int i = 0; i < g.Cars(); ++i) {
            const Vexlet* c = &g.Car(i);
            const bool inAPair = std::any_of(expected.begin(), expected.end(), [c](const Pair& p) {
                return p.first == c || p.second == c;
            });
            ASSERT_EQ(g.Touching(i), inAPair) << "car " << i;
        }
        ASSERT_TRUE(g.SetMasks(false));
        g.Collide();
        EXPECT_EQ(AsSet(g.Pairs()), expected) << "without masks";
        ASSERT_TRUE(g.SetMasks(true));
        ASSERT_TRUE(g.Masked());
    }
}

// Up and Down add and remove 500 cars, down to none; the pairs are then those of the cars left.
TEST_F(SwarmGame, UpAndDownAddAndRemoveFiveHundredCars) {
    Swarm& g = Start(700);
    const struct {
        SDLKey key;
        int cars;
    } steps[] = {{SDLK_UP, 1200}, {SDLK_DOWN, 700}, {SDLK_DOWN, 200},
                 {SDLK_DOWN, 0},  {SDLK_DOWN, 0},   {SDLK_UP, 500}};
    for (const auto& s : steps) {
        Key(s.key);
        Pass();
        ASSERT_EQ(g.Cars(), s.cars);
        EXPECT_EQ(Caption().find("Swarm \xE2\x80\x94 " + std::to_string(s.cars) + " cars, "), 0u)
            << Caption();
    }
    EXPECT_EQ(AsSet(g.Pairs()), DoubleLoop(g));
}

// The cars and pairs a caption gives, if it reads "Swarm — N cars, P pairs, D ms drawing, C ms
// collisions" with three decimals to each time.
struct Figures {
    bool ok = false;
    int cars = -1;
    unsigned long pairs = 0;
};

Figures Read(const std::string& caption) {
    Figures f;
    double draw, collide;
    int end = -1;
    if (std::sscanf(caption.c_str(),
                    "Swarm \xE2\x80\x94 %d cars, %lu pairs, %lf ms drawing, %lf ms collisions%n",
                    &f.cars, &f.pairs, &draw, &collide, &end) != 4 ||
        end != static_cast<int>(caption.size()))
        return f;
    char again[160];
    std::snprintf(again, sizeof again,
                  "Swarm \xE2\x80\x94 %d cars, %lu pairs, %.3f ms drawing, %.3f ms collisions",
                  f.cars, f.pairs, draw, collide);
    f.ok = caption == again;
    return f;
}

TEST_F(SwarmGame, TheCaptionGivesCarsPairsAndTimesAFewTimesASecond) {
    Swarm& g = Start(400);
    Pass(300);
    std::string text = Caption();
    Figures f = Read(text);
    ASSERT_TRUE(f.ok) << text;
    EXPECT_EQ(f.cars, 400);
    EXPECT_EQ(f.pairs, g.Pairs().size());
    // Not every pass: within a quarter of a second it stays.
    Pass(100);
    EXPECT_EQ(Caption(), text);
    Pass(200);
    text = Caption();
    f = Read(text);
    ASSERT_TRUE(f.ok) << text;
    EXPECT_EQ(f.pairs, g.Pairs().size());
    Key(SDLK_m);
    Pass(0);
    EXPECT_FALSE(g.Masked());
    EXPECT_NE(Caption().find("(no masks)"), std::string::npos) << Caption();
    Key(SDLK_m);
    Pass(0);
    EXPECT_TRUE(g.Masked());
}

// Pixel-exact: a car whose frame overlaps another's but whose pixels do not stays red; two whose
// pixels meet are drawn from the blue sheet, over the same shadow.
TEST_F(SwarmGame, CarsWhosePixelsMeetAreDrawnBlueTheOthersRed) {
    Swarm& g = Start(3);
    Vexlet &a = g.Car(0), &b = g.Car(1), &c = g.Car(2);
    for (Vexlet* v : {&a, &b, &c}) v->m_Frame = 0;  // facing up: columns 4 to 11 of 16 opaque
    a.SetPos(100, 100);
    b.SetPos(102, 105);       // into a's pixels
    c.SetPos(100 + 12, 100);  // its frame overlaps a's, its pixels do not
    ASSERT_TRUE(a.SpriteHit(&c));
    ASSERT_FALSE(a.SpriteHitPixel(&c));
    g.Collide();
    ASSERT_EQ(g.Pairs().size(), 1u);
    EXPECT_TRUE(g.Touching(0));
    EXPECT_TRUE(g.Touching(1));
    EXPECT_FALSE(g.Touching(2));
    EXPECT_DOUBLE_EQ(g.BlueShare(), 2.0 / 3);
    g.Render(screen_);
    // The roof, at (8, 8) in frame 0: blue for b (drawn over a), red for c.
    const SDL_Color roofB = At(102 + 8, 105 + 8), roofC = At(112 + 8, 100 + 8);
    EXPECT_GT(roofB.b, 2 * roofB.r);
    EXPECT_GT(roofC.r, 2 * roofC.b);
    // Its shadow falls 4 pixels right and down, darker than the ground beside it.
    const SDL_Color shadow = At(112 + 11 + 4, 100 + 10 + 4), ground = At(112 + 23, 100 + 14);
    EXPECT_LT(shadow.g + 20, ground.g);
}

// Cars that meet head-on turn away from each other: each drives off the way it came, drawn in
// the heading of its flight, and the two are soon apart.
TEST_F(SwarmGame, CarsThatMeetTurnAwayFromEachOther) {
    Swarm& g = Start(3);
    Vexlet &a = g.Car(0), &b = g.Car(1), &far = g.Car(2);
    far.SetPos(560, 400);
    far.SetObjective(560, 400);
    a.SetPos(100, 200);
    a.SetObjective(400, 200);
    a.m_Frame = 3 * 2;  // right
    b.SetPos(110, 200);
    b.SetObjective(0, 200);
    b.m_Frame = 3 * 6;  // left
    g.Collide();
    ASSERT_TRUE(g.Touching(0) && g.Touching(1));
    EXPECT_LT(a.Dest_X, 100) << "a's new point lies behind it";
    EXPECT_GT(b.Dest_X, 110);
    for (int i = 0; i < 10; ++i) Pass();
    EXPECT_LT(a.m_PosX, 100.0f);
    EXPECT_GT(b.m_PosX, 110.0f);
    EXPECT_EQ(a.m_Frame / 3, 6) << "a heads left";
    EXPECT_EQ(b.m_Frame / 3, 2) << "b heads right";
    EXPECT_FALSE(a.SpriteHitPixel(&b));
}

// A car driving straight down, left, right or up is drawn in that heading's frames, not in the
// sector's before it that Orientation alone would give for down and left.
TEST_F(SwarmGame, CarsDrivingStraightShowTheirStraightHeading) {
    Swarm& g = Start(1);
    const struct {
        int dx, dy, heading;
    } ways[] = {{0, 200, 4}, {-200, 0, 6}, {200, 0, 2}, {0, -200, 0}};
    for (const auto& w : ways) {
        SCOPED_TRACE(testing::Message() << w.dx << ", " << w.dy);
        Vexlet& car = g.Car(0);
        car.SetPos(300, 220);
        car.SetObjective(300 + w.dx, 220 + w.dy);
        for (int i = 0; i < 5; ++i) {
            Pass();
            ASSERT_EQ(car.m_Frame / 3, w.heading);
        }
    }
}

// At its default the swarm opens with a thousand cars, and over its first ten seconds at most a
// third of them are blue on average: the cars that meet part, so blue shows where they do. The
// same with another seed, and in a window four times the size with four times the cars.
TEST_F(SwarmGame, AtItsDefaultAThirdOfTheCarsAtMostAreBlue) {
    const struct {
        unsigned seed;
        int width, height, cars;
    } runs[] = {{1, 640, 480, swarm::kStartCars},
                {9, 640, 480, swarm::kStartCars},
                {1, 1280, 960, 4 * swarm::kStartCars}};
    for (const auto& r : runs) {
        SCOPED_TRACE(testing::Message()
                     << "seed " << r.seed << ", " << r.width << " x " << r.height);
        screen_ = SDL_SetVideoMode(r.width, r.height, 16, SDL_SWSURFACE);
        ASSERT_NE(screen_, nullptr);
        testing_example::DrainEvents();
        game_ = std::make_unique<Swarm>(r.seed, r.cars, false, r.width, r.height);
        ASSERT_TRUE(game_->Load()) << SDL_GetError();
        Swarm& g = *game_;
        ASSERT_GE(g.Cars(), 1000);
        double blue = 0;
        int passes = 0;
        for (; passes < 625; ++passes) {  // ten seconds at 16 ms a pass
            Pass();
            int touching = 0;
            for (int i = 0; i < g.Cars(); ++i) touching += g.Touching(i);
            ASSERT_DOUBLE_EQ(g.BlueShare(), static_cast<double>(touching) / g.Cars());
            blue += g.BlueShare();
        }
        blue /= passes;
        EXPECT_LE(blue, 1.0 / 3);
        EXPECT_GT(blue, 0.05) << "cars should still meet";
        float right = 0, low = 0;
        for (int i = 0; i < g.Cars(); ++i) {
            const Vexlet& c = g.Car(i);
            ASSERT_TRUE(c.m_PosX >= 0 && c.m_PosY >= 0 && c.m_PosX <= r.width - swarm::kCarSize &&
                        c.m_PosY <= r.height - swarm::kCarSize)
                << c.m_PosX << ", " << c.m_PosY;
            right = std::max(right, c.m_PosX);
            low = std::max(low, c.m_PosY);
        }
        EXPECT_GT(right, r.width - 4 * swarm::kCarSize) << "cars should use the whole field";
        EXPECT_GT(low, r.height - 4 * swarm::kCarSize);
    }
}

// A window larger than the ground's picture shows the ground side by side: its far corner is
// the picture's own corner wherever no car stands.
TEST_F(SwarmGame, ALargerWindowShowsTheGroundSideBySide) {
    screen_ = SDL_SetVideoMode(1300, 1000, 16, SDL_SWSURFACE);
    ASSERT_NE(screen_, nullptr);
    game_ = std::make_unique<Swarm>(1, 0, false, 1300, 1000);
    ASSERT_TRUE(game_->Load()) << SDL_GetError();
    game_->Render(screen_);
    SDL_Surface* ground = SDL_LoadBMP(swarm::kGround);
    ASSERT_NE(ground, nullptr);
    for (const auto& [x, y] : {std::pair{5, 7}, {645, 7}, {1285, 7}, {5, 487}, {1299, 999}}) {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        Uint8 r, g, b;
        SDL_GetRGB(testing_sdl::GetPixel(ground, x % 640, y % 480), ground->format, &r, &g, &b);
        const SDL_Color seen = At(x, y);
        EXPECT_NEAR(seen.r, r, 8);
        EXPECT_NEAR(seen.g, g, 8);
        EXPECT_NEAR(seen.b, b, 8);
    }
    SDL_FreeSurface(ground);
}

// Every car draws the one shadow the car sheet's holder built: one surface, however many cars.
TEST_F(SwarmGame, TheCarsShareOneShadow) {
    Swarm& g = Start(50);
    for (int i = 1; i < g.Cars(); ++i) ASSERT_EQ(g.Car(i).m_Shadow, g.Car(0).m_Shadow);
    EXPECT_EQ(g.Car(0).m_Shadow->refcount, 51);
    Swarm& own = Start(50, 1, true);
    EXPECT_NE(own.Car(1).m_Shadow, own.Car(0).m_Shadow);
    EXPECT_EQ(own.Car(0).m_Shadow->refcount, 1);
}

TEST_F(SwarmGame, TheSameSeedGivesTheSameSwarm) {
    // The same clock too: the animation's frames decide which cars meet, and so where they go.
    auto run = [&](unsigned seed) {
        testing_clock::ticks = 1000;
        Swarm& g = Start(100, seed);
        std::vector<float> xy;
        for (int pass = 0; pass < 50; ++pass) {
            Pass(16);
            for (int i = 0; i < g.Cars(); i += 7) xy.push_back(g.Car(i).m_PosX + g.Car(i).m_PosY);
        }
        return xy;
    };
    const std::vector<float> a = run(7);
    EXPECT_EQ(run(7), a);
    EXPECT_NE(run(8), a);
}

TEST_F(SwarmGame, KeysSaveThePictureAndQuit) {
    Swarm& g = Start(100);
    Key(SDLK_d);
    EXPECT_TRUE(Pass());
    SDL_Surface* shot = SDL_LoadBMP("Swarm.bmp");
    ASSERT_NE(shot, nullptr) << "no Swarm.bmp after D";
    EXPECT_EQ(shot->w, 640);
    EXPECT_EQ(shot->h, 480);
    SDL_FreeSurface(shot);
    Key(SDLK_ESCAPE);
    EXPECT_FALSE(Pass());
    EXPECT_TRUE(g.Done());
}

using testing_program::Literally;

void RunProgram(std::vector<std::string> args) {
    testing_program::RunProgram("vexlet_swarm", SwarmMain, std::move(args));
}

TEST_F(SwarmGame, TheProgramReportsProblemsAndBadArguments) {
    SDL_Quit();  // the program sets up SDL itself
    EXPECT_EXIT(
        {
            std::remove(swarm::kBlueSheet);
            RunProgram({});
        },
        ::testing::ExitedWithCode(1), std::string("^Problem: .*") + swarm::kBlueSheet);
    const std::string usage = "usage: vexlet_swarm \\[--cars N\\] \\[--seed N\\] \\[--size WxH\\]";
    const std::string cars = "the number of cars must be decimal digits from 0 to 100000, not ";
    const std::string seed = "the seed must be decimal digits from 0 to 4294967295, not ";
    const std::string size = "the size must be WxH, each decimal digits from 64 to 4096, not ";
    // Each names what it could not take, after the program's name and before the usage.
    const struct {
        std::vector<std::string> args;
        std::string said;
    } bad[] = {
        {{"--cars", "100001"}, cars + "\"100001\""},
        {{"--cars", "-1"}, cars + "\"-1\""},
        {{"--cars", "2k"}, cars + "\"2k\""},
        {{"--cars", ""}, cars + "\"\""},
        {{"--cars=7x"}, cars + "\"7x\""},
        {{"--seed", "4294967296"}, seed + "\"4294967296\""},
        {{"--seed", " 1"}, seed + "\" 1\""},
        {{"--size", "63x480"}, size + "\"63x480\""},
        {{"--size", "640x4097"}, size + "\"640x4097\""},
        {{"--size", "640"}, size + "\"640\""},
        {{"--size", "x480"}, size + "\"x480\""},
        {{"--size", "640x480x2"}, size + "\"640x480x2\""},
        {{"--size", "640X480"}, size + "\"640X480\""},
        {{"--cars"}, "--cars needs a value"},
        {{"--seed", "--cars", "5"}, "--seed needs a value"},
        {{"--cars", "5", "--cars", "6"}, "--cars is given twice"},
        {{"--seed", "5", "--seed=6"}, "--seed is given twice"},
        {{"--cars", "5", "--speed", "6"}, "unknown option --speed"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"--carsx", "5"}, "unknown option --carsx"},
        {{"extra"}, "unexpected argument extra"},
        {{"--cars", "5", "6"}, "unexpected argument 6"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.said);
        EXPECT_EXIT(RunProgram(c.args), ::testing::ExitedWithCode(2),
                    "^vexlet_swarm: " + Literally(c.said) + "\n" + usage);
    }
    // Help anywhere, whatever else is there, goes to stdout with the controls, and is no error.
    const std::vector<std::string> helps[] = {
        {"--help"},        {"-h"},           {"--seed", "4294967295", "--help"},
        {"--bogus", "-h"}, {"--help", "me"}, {"--cars", "--help"}};
    for (const std::vector<std::string>& args : helps) {
        SCOPED_TRACE(args.back());
        std::vector<std::string> line = args;
        line.insert(line.begin(), "vexlet_swarm");
        std::vector<char*> argv;
        for (std::string& a : line) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        testing::internal::CaptureStdout();
        EXPECT_EQ(SwarmMain(static_cast<int>(line.size()), argv.data()), 0);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.rfind("usage: vexlet_swarm [--cars N] [--seed N] [--size WxH]\n", 0), 0u)
            << out;
        for (const char* control :
             {"Up, Down", "M ", "D ", "Escape", "--cars N", "--seed N", "--size WxH", "1000"})
            EXPECT_NE(out.find(control), std::string::npos) << control;
    }
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    screen_ = SDL_SetVideoMode(640, 480, 16, SDL_SWSURFACE);
}

}  // namespace
