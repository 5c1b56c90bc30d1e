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

#include "fake_clock.h"
#include "run_program.h"
#include "scratch.h"
#include "surfaces.h"

int SwarmMain(int argc, char** argv);  // demo/swarm/main.cpp, with main renamed

namespace {

using swarm::Swarm;
using testing_scratch::ReadFile;
using testing_scratch::WriteFile;

const char* const kAssets[] = {"Voiture2.bmp", "Player.bmp", "Ground.bmp"};

void Key(SDLKey sym) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    ASSERT_EQ(SDL_PushEvent(&e), 0);
}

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

class SwarmGame : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testing_scratch::EnterScratch("/tmp/vexlet-swarm-XXXXXX", &home_);
        ASSERT_FALSE(dir_.empty());
        for (const char* name : kAssets)
            WriteFile(name, ReadFile(std::string(VEXLET_SWARM_ASSETS) + "/" + name));
        testing_clock::fake = true;
        testing_clock::ticks = 1000;
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        screen_ = SDL_SetVideoMode(640, 480, 16, SDL_SWSURFACE);
        ASSERT_NE(screen_, nullptr) << SDL_GetError();
    }

    void TearDown() override {
        game_.reset();
        SDL_Quit();
        testing_clock::fake = false;
        ASSERT_TRUE(testing_scratch::LeaveScratch(dir_, home_));
    }

    Swarm& Start(int cars, unsigned seed = 1, bool ownShadows = false) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        game_ = std::make_unique<Swarm>(seed, cars, ownShadows);
        EXPECT_TRUE(game_->Load()) << SDL_GetError();
        game_->Frame(screen_);
        return *game_;
    }

    bool Pass(int ms = 16) {
        testing_clock::ticks += static_cast<Uint32>(ms);
        return game_->Frame(screen_);
    }

    std::string Caption() const {
        char* title = nullptr;
        SDL_WM_GetCaption(&title, nullptr);
        return title ? title : "";
    }

    // The colour the screen shows at (x, y).
    SDL_Color At(int x, int y) const {
        SDL_Color c{};
        SDL_GetRGB(testing_sdl::GetPixel(screen_, x, y), screen_->format, &c.r, &c.g, &c.b);
        return c;
    }

    std::string dir_, home_;
    SDL_Surface* screen_ = nullptr;
    std::unique_ptr<Swarm> game_;
};

// Over passes of a driving swarm, one Hits finds exactly the double loop's pairs, marks exactly
// the cars in them, and finds the same pairs with the masks off as on.
TEST_F(SwarmGame, FindsThePairsOfTheDoubleLoopWithMasksAndWithout) {
    Swarm& g = Start(300);
    for (int pass = 0; pass < 6; ++pass) {
        SCOPED_TRACE(testing::Message() << "pass " << pass);
        Pass(pass * 37);  // far apart, so that the cars move
        const std::set<Pair> expected = DoubleLoop(g);
        ASSERT_GT(expected.size(), 20u) << "300 cars in the window should touch";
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
// collisions" with one decimal to each time.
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
                  "Swarm \xE2\x80\x94 %d cars, %lu pairs, %.1f ms drawing, %.1f ms collisions",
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
    for (Vexlet* v : {&a, &b, &c}) v->m_Frame = 0;  // facing up: 17 of 32 columns opaque
    a.SetPos(100, 100);
    b.SetPos(104, 110);       // into a's pixels
    c.SetPos(100 + 28, 100);  // its frame overlaps a's, its pixels do not
    ASSERT_TRUE(a.SpriteHit(&c));
    ASSERT_FALSE(a.SpriteHitPixel(&c));
    g.Collide();
    ASSERT_EQ(g.Pairs().size(), 1u);
    EXPECT_TRUE(g.Touching(0));
    EXPECT_TRUE(g.Touching(1));
    EXPECT_FALSE(g.Touching(2));
    g.Render(screen_);
    // The roof, at (16, 20) in frame 0: blue for b (drawn over a), red for c.
    const SDL_Color roofB = At(104 + 16, 110 + 20), roofC = At(128 + 16, 100 + 20);
    EXPECT_GT(roofB.b, 2 * roofB.r);
    EXPECT_GT(roofC.r, 2 * roofC.b);
    // Its shadow falls 4 pixels right and down, darker than the ground beside it.
    const SDL_Color shadow = At(128 + 24 + 4, 100 + 20 + 4), ground = At(128 + 40, 100 + 20);
    EXPECT_LT(shadow.g + 20, ground.g);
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
    auto run = [&](unsigned seed) {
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
            std::remove("Player.bmp");
            RunProgram({});
        },
        ::testing::ExitedWithCode(1), "^Problem: .*Player.bmp");
    const std::string usage = "usage: vexlet_swarm \\[--cars N\\] \\[--seed N\\]";
    const struct {
        std::vector<std::string> args;
        std::string said;  // before the usage
    } bad[] = {
        {{"--cars", "100001"}, "the number of cars must be decimal digits from 0 to 100000"},
        {{"--cars", "-1"}, "the number of cars must be decimal digits from 0 to 100000"},
        {{"--cars", "2k"}, "the number of cars must be decimal digits from 0 to 100000"},
        {{"--cars", ""}, "the number of cars must be decimal digits from 0 to 100000"},
        {{"--seed", "4294967296"}, "the seed must be decimal digits from 0 to 4294967295"},
        {{"--seed", " 1"}, "the seed must be decimal digits from 0 to 4294967295"},
        {{"--cars"}, ""},
        {{"--cars", "5", "--cars", "6"}, ""},
        {{"--seed", "5", "--seed", "6"}, ""},
        {{"--cars", "5", "--speed", "6"}, ""},
        {{"--help", "me"}, ""},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.args.back());
        const std::string said = c.said.empty()
                                     ? ""
                                     : "vexlet_swarm: " + Literally(c.said) + ", not \"" +
                                           Literally(c.args.back()) + "\"\n";
        EXPECT_EXIT(RunProgram(c.args), ::testing::ExitedWithCode(2), "^" + said + usage);
    }
    for (const char* help : {"--help", "-h"}) {
        std::string name = "vexlet_swarm", flag = help;
        char* argv[] = {&name[0], &flag[0], nullptr};
        testing::internal::CaptureStdout();
        EXPECT_EQ(SwarmMain(2, argv), 0);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.rfind("usage: vexlet_swarm [--cars N] [--seed N]\n", 0), 0u) << out;
        for (const char* control : {"Up, Down", "M ", "D ", "Escape", "--cars N", "--seed N"})
            EXPECT_NE(out.find(control), std::string::npos) << control;
    }
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    screen_ = SDL_SetVideoMode(640, 480, 16, SDL_SWSURFACE);
}

}  // namespace
