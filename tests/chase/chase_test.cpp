// The chase example's game, driven through real SDL events on the dummy video driver, with a
// clock that the tests set.
#include "chase.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "arguments.h"
#include "bmp_files.h"
#include "example_fixture.h"
#include "fewer_cases.h"
#include "run_program.h"
#include "sector.h"
#include "surfaces.h"

int ChaseMain(int argc, char** argv);  // demo/chase/main.cpp, with main renamed

namespace {

using testing_scratch::ReadFile;
using testing_scratch::WriteFile;

using chase::Chase;

const char* const kAssets[] = {"Player.bmp", "Voiture2.bmp", "Ground.bmp", "Obstacles.bmp"};

using testing_example::Caption;

void Click(int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    testing_example::PushClick(x, y, button);
}

void Key(SDLKey sym) { testing_example::PushKey(sym); }

class ChaseGame : public testing_example::ExampleTest {
protected:
    void SetUp() override {
        EnterWith("/tmp/vexlet-chase-XXXXXX", VEXLET_CHASE_ASSETS,
                  {std::begin(kAssets), std::end(kAssets)}, 1000);
        OpenScreen();
    }

    void TearDown() override {
        game_.reset();
        ExampleTest::TearDown();
    }

    Chase& Start(unsigned seed = 1) {
        testing_example::DrainEvents();
        game_ = std::make_unique<Chase>(seed);
        EXPECT_TRUE(game_->Load()) << SDL_GetError();
        game_->Frame(screen_);  // the first pass sets the clock going
        return *game_;
    }

    // One pass, ms after the last.
    bool Pass(int ms = 16) {
        testing_clock::ticks += static_cast<Uint32>(ms);
        return game_->Frame(screen_);
    }

    // Passes until the player's car stops, at most ten seconds of them.
    void UntilStopped() {
        for (int i = 0; i < 625 && game_->Moving(); ++i) Pass();
        EXPECT_FALSE(game_->Moving()) << "still driving after ten seconds";
    }

    std::unique_ptr<Chase> game_;
};

TEST_F(ChaseGame, StartsAtTheCentreFacingUpUnderItsCaption) {
    Chase& g = Start();
    EXPECT_EQ(g.Player().m_PosX, 304.0f);
    EXPECT_EQ(g.Player().m_PosY, 224.0f);
    EXPECT_EQ(g.Player().m_Frame, 0);
    EXPECT_FALSE(g.Moving());
    EXPECT_EQ(g.Hits(), 0);
    EXPECT_EQ(Caption(), "Chase");
    // Nothing moves it until a click.
    for (int i = 0; i < 30; ++i) Pass();
    EXPECT_EQ(g.Player().m_PosX, 304.0f);
    EXPECT_EQ(g.Player().m_PosY, 224.0f);
}

TEST_F(ChaseGame, ALeftClickSetsTheObjectiveWithinTheWindow) {
    Chase& g = Start();
    const struct {
        int x, y, destX, destY;
    } clicks[] = {
        {400, 300, 384, 284},  // the car's centre goes to the click
        {2, 3, 0, 0},          // the frame stays inside the window...
        {639, 479, 604, 444},  // ...and so does its shadow, 4 pixels right and down
        {16, 460, 0, 444},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        Click(c.x, c.y);
        Pass(0);  // no time passes: the objective changes, the car does not move
        EXPECT_EQ(g.Player().Dest_X, c.destX);
        EXPECT_EQ(g.Player().Dest_Y, c.destY);
        EXPECT_TRUE(g.Moving());
    }
    Click(100, 100, SDL_BUTTON_RIGHT);
    Pass(0);
    EXPECT_EQ(g.Player().Dest_X, 0) << "only the left button steers";
}

// Clicks inside the loop, clear of the obstacles: the car drives there in a straight line at 150
// pixels a second, in its heading's frames, animated, and stops on the objective.
TEST_F(ChaseGame, DrivesToTheClickInItsHeadingsFramesAndStops) {
    const struct {
        int x, y;
    } clicks[] = {{350, 200}, {390, 200}, {420, 250}, {400, 300}, {330, 330},
                  {300, 330}, {240, 280}, {220, 230}, {250, 190}, {290, 190}};
    // None lies on a boundary between two headings, where the rounding of the direction decides.
    for (const auto& c : clicks) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        Chase& g = Start();
        Vexlet& car = g.Player();
        const int heading = NearestHeading(320, 240, c.x, c.y);
        Click(c.x, c.y);
        std::vector<int> phases(3, 0);
        float x = car.m_PosX, y = car.m_PosY;
        int passes = 0;
        for (; passes < 500 && (passes == 0 || g.Moving()); ++passes) {
            Pass();
            const double step = std::hypot(car.m_PosX - x, car.m_PosY - y);
            x = car.m_PosX;
            y = car.m_PosY;
            if (!g.Moving()) break;
            EXPECT_NEAR(step, 150.0 * 0.016, 1e-3);
            ASSERT_EQ(car.m_Frame / 3, heading);
            EXPECT_EQ(g.Heading(), heading);
            EXPECT_EQ(car.m_Frame % 3, static_cast<int>(testing_clock::ticks / 50 % 3))
                << "the wheels turn";
            ++phases[car.m_Frame % 3];
        }
        EXPECT_FALSE(g.Moving());
        const double distance = std::hypot(c.x - 320.0, c.y - 240.0);
        EXPECT_NEAR(passes, distance / 2.4, 2.0);
        for (int p : phases) EXPECT_GT(p, 0);
        EXPECT_LE(std::fabs(car.m_PosX + 16 - c.x), 2.4f);
        EXPECT_LE(std::fabs(car.m_PosY + 16 - c.y), 2.4f);
        EXPECT_EQ(g.Hits(), 0);
        // Stopped: it stays, in the same frame.
        const int frame = car.m_Frame;
        for (int i = 0; i < 20; ++i) Pass();
        EXPECT_EQ(car.m_PosX, x);
        EXPECT_EQ(car.m_PosY, y);
        EXPECT_EQ(car.m_Frame, frame);
        game_.reset();
    }
}

// Sent straight down, left, right and up, the player's car is drawn in headings 4, 6, 2 and 0:
// the heading nearest its direction, where Orientation's sector alone gives 3 for straight down
// and 5 for straight left.
TEST_F(ChaseGame, ACarSentStraightShowsItsStraightHeading) {
    Chase& g = Start();
    Vexlet& car = g.Player();
    const struct {
        const char* way;
        int x, y, heading;  // the click, from where the last one left the car
    } legs[] = {
        {"down", 320, 330, 4}, {"left", 220, 330, 6}, {"right", 420, 330, 2}, {"up", 420, 230, 0}};
    for (const auto& leg : legs) {
        SCOPED_TRACE(leg.way);
        Click(leg.x, leg.y);
        for (int i = 0; i < 10; ++i) {
            Pass();
            ASSERT_TRUE(g.Moving());
            ASSERT_EQ(car.m_Frame / 3, leg.heading);
            EXPECT_EQ(g.Heading(), leg.heading);
        }
        UntilStopped();
        EXPECT_EQ(car.m_Frame / 3, leg.heading) << "it stops in the heading it drove in";
        EXPECT_EQ(g.Hits(), 0);
    }
}

// On the straight top and bottom roads, the computer cars drive level, and are drawn so: in
// heading 2 or 6, though their waypoints lie a few pixels above or below the centre line. Left
// out: a car against another sprite, which slides along it as it may on any road, and a car by
// the roads' middle waypoint, where one that turns back heads for a point a few pixels away.
TEST_F(ChaseGame, ComputerCarsOnTheStraightRoadsAreDrawnLevel) {
    Chase& g = Start(2);
    auto againstAnother = [&](Vexlet& c) {
        if (c.SpriteHit(&g.Player())) return true;
        for (int j = 0; j < chase::kComputerCars; ++j)
            if (c.SpriteHit(&g.Computer(j))) return true;
        for (int j = 0; j < chase::kObstacleCount; ++j)
            if (c.SpriteHit(&g.ObstacleSprite(j))) return true;
        return false;
    };
    int seen = 0;
    for (int pass = 0; pass < 2000; ++pass) {
        Pass(20);
        for (int i = 0; i < chase::kComputerCars; ++i) {
            Vexlet& c = g.Computer(i);
            const float cx = c.m_PosX + 16, cy = c.m_PosY + 16;
            const bool byWaypoint = std::fabs(cx - chase::kRing[1].x) < 24;
            if (!OnAStraight(cx, cy) || byWaypoint || againstAnother(c)) continue;
            ++seen;
            const int heading = c.m_Frame / 3;
            ASSERT_TRUE(heading == 2 || heading == 6)
                << "car " << i << " at " << cx << ", " << cy << " in heading " << heading;
        }
    }
    EXPECT_GT(seen, 500) << "the cars should have driven the straight roads";
}

TEST_F(ChaseGame, AHitStepsBackStopsSparksAndCountsOnce) {
    Chase& g = Start();
    Vexlet& car = g.Player();
    Vexlet& cone = g.ObstacleSprite(0);  // straight above the start
    ASSERT_EQ(cone.m_PosY, 140.0f);
    Click(320, 100);
    float x = car.m_PosX, y = car.m_PosY;
    int frame = car.m_Frame;
    for (int i = 0; i < 200 && g.Hits() == 0; ++i) {
        x = car.m_PosX;
        y = car.m_PosY;
        frame = car.m_Frame;
        Pass();
    }
    ASSERT_EQ(g.Hits(), 1);
    EXPECT_FALSE(g.Moving());
    EXPECT_EQ(car.m_PosX, x) << "back where it was before the step that touched";
    EXPECT_EQ(car.m_PosY, y);
    EXPECT_EQ(car.m_Frame, frame);
    EXPECT_EQ(car.SpriteHitArea(&cone), 0);
    EXPECT_EQ(Caption(), "Chase \xE2\x80\x94 hits: 1");
    // It stands short by less than one step.
    Vexlet probe(&car);
    probe.SetPos(car.m_PosX, car.m_PosY - 2.4f);
    probe.m_Frame = car.m_Frame;
    EXPECT_TRUE(probe.SpriteHitPixel(&cone));

    // The spark is where they touched, for a quarter of a second.
    auto sparkOnCone = [&] {
        for (const Chase::Spark& s : g.Sparks())
            if (s.at.x >= 308 && s.at.x < 332 && s.at.y >= 140 && s.at.y < 164) return true;
        return false;
    };
    EXPECT_TRUE(sparkOnCone());
    Pass(240);
    EXPECT_TRUE(sparkOnCone());
    Pass(20);
    EXPECT_FALSE(sparkOnCone());

    // Pressing on against the cone, with passes between the clicks, is the contact that was...
    for (int i = 0; i < 30; ++i) {
        if (i % 3 == 0) Click(320, 100);
        Pass();
    }
    EXPECT_EQ(g.Hits(), 1);
    EXPECT_EQ(car.m_PosY, y);
    // ...until the car has moved away from it: a new approach is a new contact.
    Click(320, 300);
    for (int i = 0; i < 10; ++i) Pass();
    ASSERT_GT(car.m_PosY, y + 2);
    Click(320, 100);
    UntilStopped();
    EXPECT_EQ(g.Hits(), 2);
    EXPECT_EQ(Caption(), "Chase \xE2\x80\x94 hits: 2");
}

// The player's car driven straight into an obstacle from below stops against it; sent on a
// diagonal whose upward part still presses into it, it slides along it, drives off at once and
// comes to rest on the point. Pressing, then sliding along it over several passes, is one
// contact.
TEST_F(ChaseGame, ACarPressedAgainstAnObstacleSlidesOffOnADiagonal) {
    const struct {
        int obstacle;
        int toX, toY;  // the diagonal's end
    } cases[] = {{1, 300, 200}, {1, 100, 220}, {0, 420, 100}, {0, 220, 110}};
    for (const auto& c : cases) {
        const chase::Obstacle o = chase::kObstacles[c.obstacle];
        SCOPED_TRACE(testing::Message()
                     << "under obstacle " << c.obstacle << ", then to " << c.toX << ", " << c.toY);
        testing_clock::ticks = 1000;
        Chase& g = Start();
        Vexlet& car = g.Player();
        const int below = o.x + chase::kObstacleSize / 2;
        Click(below, o.y + 65);
        Pass(0);
        UntilStopped();
        ASSERT_EQ(g.Hits(), 0);
        Click(below, o.y - 40);  // straight up, into it
        Pass(0);
        UntilStopped();
        ASSERT_EQ(g.Hits(), 1);
        const float stoodX = car.m_PosX, stoodY = car.m_PosY;
        ASSERT_GT(stoodY, o.y) << "stopped below it";
        ASSERT_LT(stoodY, o.y + chase::kObstacleSize) << "against it";

        Click(c.toX, c.toY);
        int slid = 0;  // passes in which it moved along one axis only, the other blocked
        for (int i = 0; i < 31; ++i) {  // half a second
            const float x = car.m_PosX, y = car.m_PosY;
            Pass();
            slid += (car.m_PosX == x) != (car.m_PosY == y);
        }
        EXPECT_GE(slid, 2) << "it should have slid along the obstacle";
        EXPECT_GT(std::hypot(car.m_PosX - stoodX, car.m_PosY - stoodY), 40.0)
            << "it should have driven off";
        UntilStopped();
        EXPECT_LE(std::fabs(car.m_PosX + 16 - c.toX), 2.4f);
        EXPECT_LE(std::fabs(car.m_PosY + 16 - c.toY), 2.4f);
        EXPECT_EQ(g.Hits(), 1) << "pressing on, then sliding off, is the one contact";
        game_.reset();
    }
}

// Pass lengths as the real loop runs them, SDL_Delay(2) and a picture: about the same each pass
// (base, a few ms), a millisecond either way, and now and then a long one of up to 20 ms.
int RealPass(std::mt19937& rng, int base) {
    if (rng() % 50 == 0) return 2 + static_cast<int>(rng() % 19);
    return base - 1 + static_cast<int>(rng() % 3);
}

// A minute of the real loop's passes for several seeds: no computer car stays within a pixel of
// one place for more than two seconds of game time.
TEST_F(ChaseGame, ComputerCarsNeverStandStill) {
    const std::vector<unsigned> seeds = testing_scale::FewerCases()
                                            ? std::vector<unsigned>{1}
                                            : std::vector<unsigned>{1, 2, 3, 5, 9};
    const Uint32 minute = testing_scale::FewerCases() ? 15000 : 60000;
    for (unsigned seed : seeds) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        testing_clock::ticks = 1000;
        Chase& g = Start(seed);
        std::mt19937 rng(seed);
        struct Still {
            float x, y;
            Uint32 since;
        };
        std::vector<Still> still;
        for (int i = 0; i < chase::kComputerCars; ++i)
            still.push_back({g.Computer(i).m_PosX, g.Computer(i).m_PosY, testing_clock::ticks});
        const Uint32 end = testing_clock::ticks + minute;
        const int base = 4 + static_cast<int>(seed % 4);
        while (testing_clock::ticks < end) {
            Pass(RealPass(rng, base));
            for (int i = 0; i < chase::kComputerCars; ++i) {
                const Vexlet& c = g.Computer(i);
                Still& s = still[i];
                if (std::fabs(c.m_PosX - s.x) > 1 || std::fabs(c.m_PosY - s.y) > 1)
                    s = {c.m_PosX, c.m_PosY, testing_clock::ticks};
                ASSERT_LE(testing_clock::ticks - s.since, 2000u)
                    << "car " << i << " stands at " << s.x << ", " << s.y << " since "
                    << s.since - 1000 << " ms";
            }
        }
    }
}

// Pressing on, clicking again and again at what stopped the car, is one hit: against an
// obstacle, and against a computer car held where it stands.
TEST_F(ChaseGame, PressingOnCountsOneHit) {
    for (bool againstCar : {false, true}) {
        SCOPED_TRACE(againstCar ? "a computer car" : "the cone");
        testing_clock::ticks = 1000;
        Chase& g = Start();
        std::mt19937 rng(4);
        Vexlet& held = g.Computer(0);
        const float hx = 304, hy = 172;  // between the start and the cone above it
        Uint32 nextClick = 0;
        for (int pass = 0; pass < 800; ++pass) {
            if (againstCar) {
                held.SetPos(hx, hy);
                held.SetObjective(static_cast<int>(hx), static_cast<int>(hy));
            }
            if (testing_clock::ticks >= nextClick) {
                Click(320, 100);
                nextClick = testing_clock::ticks + 300;  // a person's clicks
            }
            Pass(RealPass(rng, 6));
        }
        EXPECT_EQ(g.Hits(), 1);
        EXPECT_LT(g.Player().m_PosY, 224.0f) << "the car drove up to it";
    }
}

struct Snapshot {
    std::vector<float> xy;
    std::vector<int> frames;
    bool operator==(const Snapshot& o) const { return xy == o.xy && frames == o.frames; }
};

Snapshot Take(Chase& g) {
    Snapshot s;
    for (int i = 0; i < chase::kComputerCars; ++i) {
        s.xy.push_back(g.Computer(i).m_PosX);
        s.xy.push_back(g.Computer(i).m_PosY);
        s.frames.push_back(g.Computer(i).m_Frame);
    }
    s.xy.push_back(g.Player().m_PosX);
    s.xy.push_back(g.Player().m_PosY);
    s.frames.push_back(g.Player().m_Frame);
    return s;
}

TEST_F(ChaseGame, TheSameSeedGivesTheSameRun) {
    auto run = [&](unsigned seed) {
        Start(seed);
        std::vector<Snapshot> shots;
        for (int i = 0; i < 1500; ++i) {
            if (i % 100 == 0) Click(200 + i / 10, 150 + i / 20);
            Pass(10 + i % 7);
            shots.push_back(Take(*game_));
        }
        return shots;
    };
    const std::vector<Snapshot> a = run(7);
    testing_clock::ticks = 1000;
    const std::vector<Snapshot> b = run(7);
    testing_clock::ticks = 1000;
    const std::vector<Snapshot> c = run(8);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c) << "another seed, other waypoints";
}

// The obstacles on the road's sides split the loop in two: each computer car drives on, turns
// back at whatever it meets, and so keeps to its own half.
TEST_F(ChaseGame, ComputerCarsTurnBackAtWhatTheyMeet) {
    Chase& g = Start(5);
    const float split = static_cast<float>(chase::kObstacles[3].y);  // the road obstacles' top
    std::vector<double> travelled(chase::kComputerCars, 0);
    std::vector<int> turns(chase::kComputerCars, 0);
    std::vector<float> lastDx(chase::kComputerCars, 0), lastDy(chase::kComputerCars, 0);
    for (int pass = 0; pass < 3000; ++pass) {  // a minute of game time
        std::vector<float> x, y;
        for (int i = 0; i < chase::kComputerCars; ++i) {
            x.push_back(g.Computer(i).m_PosX);
            y.push_back(g.Computer(i).m_PosY);
        }
        Pass(20);
        for (int i = 0; i < chase::kComputerCars; ++i) {
            const Vexlet& c = g.Computer(i);
            const float centre = c.m_PosY + 16;
            if (chase::kRing[chase::kCarStarts[i]].y < 240)
                ASSERT_LT(centre, split) << "car " << i << " passed an obstacle";
            else
                ASSERT_GT(centre, split + chase::kObstacleSize) << "car " << i;
            travelled[i] += std::hypot(c.m_PosX - x[i], c.m_PosY - y[i]);
            // A step against the last one is a turn back, not a bend of the road.
            const float dx = c.m_PosX - x[i], dy = c.m_PosY - y[i];
            if (dx * lastDx[i] + dy * lastDy[i] < 0) ++turns[i];
            if (dx != 0 || dy != 0) lastDx[i] = dx, lastDy[i] = dy;
        }
    }
    for (int i = 0; i < chase::kComputerCars; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(travelled[i], 0.5 * 100.0 * 60.0) << "it should keep driving";
        EXPECT_GT(turns[i], 0) << "it should have turned back";
    }
}

// Random clicks anywhere, for a long game: no two sprites ever overlap, and every car stays in
// the window, the player's with its shadow.
// Cars slide along one another and along the obstacles, at passes of any length and at the real
// loop's: never into them.
TEST_F(ChaseGame, RandomClicksKeepEverySpriteApartAndInside) {
    // Seed 3 at passes of 5 to 35 ms, the others at the real loop's.
    const std::vector<unsigned> seeds =
        testing_scale::FewerCases() ? std::vector<unsigned>{4} : std::vector<unsigned>{3, 4, 6};
    for (unsigned seed : seeds) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        testing_clock::ticks = 1000;
        Chase& g = Start(seed);
        std::vector<Vexlet*> sprites;
        for (int i = 0; i < chase::kObstacleCount; ++i) sprites.push_back(&g.ObstacleSprite(i));
        for (int i = 0; i < chase::kComputerCars; ++i) sprites.push_back(&g.Computer(i));
        sprites.push_back(&g.Player());
        std::mt19937 rng(99 + seed);
        int computerHits = 0;
        const int passes = testing_scale::FewerCases() ? 4000 : 12000;
        for (int pass = 0; pass < passes; ++pass) {
            if (rng() % 40 == 0)
                Click(static_cast<int>(rng() % 640), static_cast<int>(rng() % 480));
            Pass(seed == 3 ? static_cast<int>(5 + rng() % 30) : RealPass(rng, 1 + seed % 4));
            for (size_t a = 0; a < sprites.size(); ++a)
                for (size_t b = a + 1; b < sprites.size(); ++b)
                    ASSERT_FALSE(sprites[a]->SpriteHitPixel(sprites[b]))
                        << "sprites " << a << " and " << b << " overlap after pass " << pass;
            const Vexlet& p = g.Player();
            ASSERT_TRUE(p.m_PosX >= 0 && p.m_PosX <= 604 && p.m_PosY >= 0 && p.m_PosY <= 444)
                << p.m_PosX << ", " << p.m_PosY;
            for (int i = 0; i < chase::kComputerCars; ++i) {
                const Vexlet& c = g.Computer(i);
                ASSERT_TRUE(c.m_PosX >= 0 && c.m_PosX <= 608 && c.m_PosY >= 0 && c.m_PosY <= 448);
            }
            computerHits += static_cast<int>(g.Sparks().size());
        }
        EXPECT_GT(computerHits, 0) << "the run should have had collisions to show";
    }
}

TEST_F(ChaseGame, KeysSaveThePictureAndQuit) {
    Chase& g = Start();
    Key(SDLK_a);
    EXPECT_TRUE(Pass());
    Key(SDLK_d);
    EXPECT_TRUE(Pass());
    SDL_Surface* shot = SDL_LoadBMP("Chase.bmp");
    ASSERT_NE(shot, nullptr) << "no Chase.bmp after D";
    EXPECT_EQ(shot->w, 640);
    EXPECT_EQ(shot->h, 480);
    SDL_FreeSurface(shot);
    Key(SDLK_ESCAPE);
    EXPECT_FALSE(Pass());
    EXPECT_TRUE(g.Done());

    Start();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 0);
    EXPECT_FALSE(Pass()) << "closing the window quits";
}

TEST_F(ChaseGame, AMissingOrBrokenPictureIsAProblem) {
    for (const char* name : kAssets) {
        for (const char* bytes : {"", "BM this is not a picture"}) {
            SCOPED_TRACE(testing::Message() << name << " holding \"" << bytes << "\"");
            const std::string good = ReadFile(name);
            if (*bytes)
                WriteFile(name, bytes);
            else
                std::remove(name);
            Chase g(1);
            EXPECT_FALSE(g.Load());
            EXPECT_NE(std::string(SDL_GetError()).find(name), std::string::npos) << SDL_GetError();
            WriteFile(name, good);
        }
    }
}

// What stands in a picture's place is named for what it is: a folder as a folder, an image of no
// rows by its size; neither as a file too short for its headers, nor with no reason at all.
TEST_F(ChaseGame, APictureThatIsNoPictureIsNamed) {
    const std::string good = ReadFile("Player.bmp");
    std::remove("Player.bmp");
    ASSERT_EQ(mkdir("Player.bmp", 0755), 0);
    {
        Chase g(1);
        EXPECT_FALSE(g.Load());
        EXPECT_EQ(std::string(SDL_GetError()), "Player.bmp is a folder, not a BMP file");
    }
    rmdir("Player.bmp");
    WriteFile("Player.bmp", testing_bmp::Build(1, INT32_MIN, 24, {}, {}, 0, std::string(64, 'x')));
    {
        Chase g(1);
        EXPECT_FALSE(g.Load());
        const std::string error = SDL_GetError();
        EXPECT_EQ(error.rfind("Player.bmp", 0), 0u) << error;
        EXPECT_GT(error.size(), std::string("Player.bmp: ").size()) << error;
    }
    WriteFile("Player.bmp", good);
}

// The player's car has a sheet of its own, in a colour unlike the computer cars', which share
// theirs.
TEST_F(ChaseGame, ThePlayersCarIsBlueAndTheComputerCarsRed) {
    Chase& g = Start();
    for (int i = 1; i < chase::kComputerCars; ++i)
        EXPECT_EQ(g.Computer(i).m_Surface, g.Computer(0).m_Surface);
    EXPECT_NE(g.Player().m_Surface, g.Computer(0).m_Surface);
    // Frame 0's roof, in the two sheets.
    auto body = [](Vexlet& v) {
        SDL_Color c{};
        SDL_Surface* s = v.m_Surface;
        const Uint32 p = testing_sdl::GetPixel(s, 16, 20);
        SDL_GetRGB(p, s->format, &c.r, &c.g, &c.b);
        return c;
    };
    const SDL_Color player = body(g.Player()), computer = body(g.Computer(0));
    EXPECT_GT(player.b, 2 * player.r);
    EXPECT_GT(computer.r, 2 * computer.b);
}

// A sheet too small for what the game draws from it is a problem naming the file, its size and
// what it must hold, in the game and in the program (status 1). A sheet smaller than one frame is
// refused by Create itself, which names the frame.
TEST_F(ChaseGame, ASheetOfTheWrongSizeIsAProblem) {
    const struct {
        const char* file;
        int w, h;
        const char* must;
    } cases[] = {
        {"Voiture2.bmp", 10, 10, ", smaller than one frame of 32 x 32"},
        {"Player.bmp", 192, 96, "; it must hold 24 frames of 32 x 32"},
        {"Obstacles.bmp", 48, 24, "; it must hold 3 frames of 24 x 24"},
        {"Ground.bmp", 640, 479, ", smaller than one frame of 640 x 480"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string good = ReadFile(c.file);
        SDL_Surface* small = testing_sdl::MakeSurface(c.w, c.h, 24);
        ASSERT_EQ(SDL_SaveBMP(small, c.file), 0);
        SDL_FreeSurface(small);
        Chase g(1);
        EXPECT_FALSE(g.Load());
        const std::string expected = std::string(c.file) + " is " + std::to_string(c.w) + " x " +
                                     std::to_string(c.h) + " pixels" + c.must;
        EXPECT_EQ(SDL_GetError(), expected);
        WriteFile(c.file, good);
    }
}

// Where the picture cannot be written (here a folder stands in its place), D says so on stderr
// and in the caption for three seconds, and the game goes on.
TEST_F(ChaseGame, APictureThatCannotBeSavedIsSaidSo) {
    Chase& g = Start();
    ASSERT_EQ(mkdir("Chase.bmp", 0755), 0);
    testing::internal::CaptureStderr();
    Key(SDLK_d);
    EXPECT_TRUE(Pass());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("Problem: Chase.bmp: ", 0), 0u) << err;
    EXPECT_GT(err.size(), std::string("Problem: Chase.bmp: \n").size()) << "SDL's reason";
    EXPECT_EQ(Caption(), "Chase \xE2\x80\x94 could not save Chase.bmp");
    Pass(2900);
    EXPECT_EQ(Caption(), "Chase \xE2\x80\x94 could not save Chase.bmp");
    Pass(200);
    EXPECT_EQ(Caption(), "Chase");
    EXPECT_FALSE(g.Done());
    rmdir("Chase.bmp");
}

using testing_program::Literally;

void RunProgram(std::vector<std::string> args) {
    testing_program::RunProgram("vexlet_chase", ChaseMain, std::move(args));
}

// The examples' options, "--name value" or "--name=value", each into its own setting.
TEST(Arguments, TakeEachOptionWithItsValueEitherWay) {
    const struct {
        std::vector<std::string> args;
        unsigned seed;
        int cars;
    } good[] = {{{}, 1, 5},
                {{"--seed", "7"}, 7, 5},
                {{"--seed=8"}, 8, 5},
                {{"--cars", "0", "--seed", "4294967295"}, 4294967295u, 0},
                {{"--cars=12", "--seed=0"}, 0, 12}};
    auto readCars = [](const char*, const char* text, void* to) {
        unsigned long long n;
        if (!demo::ReadDecimal(text, 100, &n)) return false;
        *static_cast<int*>(to) = static_cast<int>(n);
        return true;
    };
    for (const auto& c : good) {
        SCOPED_TRACE(testing::Message() << c.args.size() << " arguments, seed " << c.seed);
        unsigned seed = 1;
        int cars = 5;
        const demo::Option options[] = {{"--seed", demo::ReadSeed, &seed},
                                        {"--cars", readCars, &cars}};
        std::vector<std::string> line = c.args;
        line.insert(line.begin(), "program");
        std::vector<char*> argv;
        for (std::string& a : line) argv.push_back(&a[0]);
        EXPECT_EQ(demo::ReadArgs(static_cast<int>(argv.size()), argv.data(), options, 2),
                  demo::Args::kRun);
        EXPECT_EQ(seed, c.seed);
        EXPECT_EQ(cars, c.cars);
    }
}

TEST_F(ChaseGame, TheProgramReportsProblemsAndBadArguments) {
    SDL_Quit();  // the program sets up SDL itself
    EXPECT_EXIT(
        {
            std::remove("Obstacles.bmp");
            RunProgram({});
        },
        ::testing::ExitedWithCode(1), "^Problem: .*Obstacles.bmp");
    // What the program cannot take is named after its name and before the usage: a bad seed with
    // the range.
    const std::string seed = "the seed must be decimal digits from 0 to 4294967295, not ";
    const struct {
        std::vector<std::string> args;
        std::string said;
    } bad[] = {
        {{"--seed", "x1"}, seed + "\"x1\""},
        {{"--seed", "-3"}, seed + "\"-3\""},
        {{"--seed", "+5"}, seed + "\"+5\""},
        {{"--seed", " 5"}, seed + "\" 5\""},
        {{"--seed", "5 "}, seed + "\"5 \""},
        {{"--seed", ""}, seed + "\"\""},
        {{"--seed="}, seed + "\"\""},
        {{"--seed", "4294967296"}, seed + "\"4294967296\""},
        {{"--seed", "99999999999"}, seed + "\"99999999999\""},
        {{"--seed"}, "--seed needs a value"},
        {{"--seed", "1", "--seed", "2"}, "--seed is given twice"},
        {{"--seed=1", "--seed", "2"}, "--seed is given twice"},
        {{"--speed", "2"}, "unknown option --speed"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"-s", "2"}, "unknown option -s"},
        {{"extra"}, "unexpected argument extra"},
        {{"--seed", "3", "4"}, "unexpected argument 4"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.said);
        EXPECT_EXIT(RunProgram(c.args), ::testing::ExitedWithCode(2),
                    "^vexlet_chase: " + Literally(c.said) + "\nusage: vexlet_chase \\[--seed N\\]");
    }
    EXPECT_EXIT(
        {
            std::remove("Voiture2.bmp");
            SDL_Surface* small = testing_sdl::MakeSurface(10, 10, 24);
            SDL_SaveBMP(small, "Voiture2.bmp");
            RunProgram({});
        },
        ::testing::ExitedWithCode(1),
        "^Problem: Voiture2.bmp is 10 x 10 pixels, smaller than one frame of 32 x 32");
    // Help anywhere, whatever else is there, goes to stdout with the controls, and is no error.
    const std::vector<std::string> helps[] = {
        {"--help"}, {"-h"}, {"--seed", "4294967295", "--help"}, {"--help", "me"}, {"--seed", "-h"}};
    for (const std::vector<std::string>& args : helps) {
        SCOPED_TRACE(args.back());
        std::vector<std::string> line = args;
        line.insert(line.begin(), "vexlet_chase");
        std::vector<char*> argv;
        for (std::string& a : line) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        testing::internal::CaptureStdout();
        EXPECT_EQ(ChaseMain(static_cast<int>(line.size()), argv.data()), 0);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.rfind("usage: vexlet_chase [--seed N]\n", 0), 0u) << out;
        for (const char* control :
             {"left click", "D ", "Escape", "--seed N", "4294967295", "sliding"})
            EXPECT_NE(out.find(control), std::string::npos) << control;
    }
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    screen_ = SDL_SetVideoMode(640, 480, 16, SDL_SWSURFACE);
}

}  // namespace
