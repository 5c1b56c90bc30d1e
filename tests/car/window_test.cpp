// The demo binary in a real X server (Xvfb), driven by real key presses (xdotool). Pictures come
// from the demo's own D screenshot and are compared with the sheet's frames.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "scratch.h"
#include "surfaces.h"
#include "x_session.h"

namespace {

using namespace testing_x;

// Runs the demo under an X server, presses keys through Xdo and judges the result from screenshots
// alone. A test calls Start and then Where, which takes a picture and tries the sheet's frames
// until one, at one position, accounts for every pixel. The tests compare that position and frame
// with what the keys held should give. g_frames is shared by the whole file: main supplies its
// loader, and FindCar and Matches only read it.
Frames g_frames;

// A failed search leaves frame at -1, below every heading's base, so the range checks on it fail
// too.
struct Car {
    bool found = false;
    int x = 0, y = 0, frame = -1;
};

// The picture must hold exactly one car over its shadow on black; where is it, which frame?
class Picture {
public:
    // Takes ownership of the surface. Copying is deleted because two owners would free it twice.
    explicit Picture(SDL_Surface* s) : s_(s) {}
    ~Picture() { SDL_FreeSurface(s_); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    Rgb At(int x, int y) const {
        Uint8 r, g, b;
        SDL_GetRGB(testing_sdl::GetPixel(s_, x, y), s_->format, &r, &g, &b);
        return {r, g, b};
    }

    // Takes the smallest x and y of any non-black pixel, perhaps from two different pixels, and
    // lines them up with each frame's own margins. The shadow lies right and down, so it cannot
    // move either minimum. With bx 325 and a frame whose minX is 5, x0 is 320.
    Car FindCar() const {
        int bx = 640, by = 480;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (!Near(At(x, y), {0, 0, 0}, 0)) bx = std::min(bx, x), by = std::min(by, y);
        Car car;
        // bx and by are lowered together, so bx still at 640 means a wholly black picture.
        if (bx == 640) return car;
        for (int f = 0; f < 24 && !car.found; ++f) {
            const int x0 = bx - g_frames[f].minX, y0 = by - g_frames[f].minY;
            if (Matches(f, x0, y0)) car = {true, x0, y0, f};
        }
        return car;
    }

private:
    // Rebuilds the whole window for one guess, so a second car or a stray pixel anywhere rejects
    // it. fx and fy run far outside the frame, negative ones included, and Opaque has to answer
    // false there.
    bool Matches(int f, int x0, int y0) const {
        const Frames::Frame& fr = g_frames[f];
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const int fx = x - x0, fy = y - y0;
                Rgb want{0, 0, 0};
                // The car is tested before the shadow because it covers it where they overlap. The
                // shadow's grey is 200 * 125 / 255, about 98.
                if (fr.Opaque(fx, fy))
                    want = fr.Colour(fx, fy);
                else if (fr.Opaque(fx - 4, fy - 4))
                    want = {98, 98, 98};  // grey 200 at alpha 125 over black
                if (!Near(At(x, y), want, 8)) return false;
            }
        return true;
    }

    SDL_Surface* s_;
};

class Window : public ProgramInX {
protected:
    void SetUp() override {
        MakeFolder("/tmp/vexlet-window-XXXXXX", "Vexlet_Example2.bmp");
        testing_scratch::CopyFile(VEXLET_CAR_SHEET, dir_ + "/Voiture2.bmp");
    }

    void Start() { ProgramInX::Start({VEXLET_DEMO, "ignored-argument"}); }

    std::unique_ptr<Picture> Shot() {
        SDL_Surface* s = ShotSurface();
        return s ? std::make_unique<Picture>(s) : nullptr;
    }

    // A missing picture and an unrecognised one end alike: a recorded failure and a default Car.
    // The test carries on, so callers must cope with frame -1.
    Car Where() {
        auto p = Shot();
        Car car;
        if (p) car = p->FindCar();
        EXPECT_TRUE(car.found) << "the picture does not show exactly one car over its shadow";
        return car;
    }
};

// base is the first of a heading's three consecutive frames.
struct Heading {
    const char* keys;
    int base;
};

TEST_F(Window, StartsFacingUpAtTheCentre) {
    Start();
    const Car car = Where();
    EXPECT_EQ(car.x, 320);
    EXPECT_EQ(car.y, 240);
    EXPECT_EQ(car.frame, 0);
}

TEST_F(Window, ArrowsDriveAt200PixelsPerSecondThroughTheirThreeFrames) {
    Start();
    const struct {
        const char* key;
        int base, dx, dy;
    } arrows[] = {{"Right", 6, 1, 0}, {"Left", 18, -1, 0}, {"Down", 12, 0, 1}, {"Up", 0, 0, -1}};
    for (const auto& a : arrows) {
        SCOPED_TRACE(a.key);
        const Car before = Where();
        // The key goes down while the keydown command runs and up while the keyup command runs:
        // the distance is checked against the shortest and the longest hold that allows.
        const auto t0 = Clock::now();
        Xdo(std::string("keydown ") + a.key);
        const double pressing = SecondsSince(t0);
        std::set<int> seen;
        // Stops as soon as three different frames have been seen; 30 pictures is the limit if the
        // animation is stuck.
        for (int i = 0; i < 30 && seen.size() < 3; ++i) {
            const Car c = Where();
            EXPECT_GE(c.frame, a.base);
            EXPECT_LE(c.frame, a.base + 2);
            seen.insert(c.frame);
        }
        // Guarantees a hold of at least 0.1 s however fast the pictures came, so at least 17 px
        // are expected away from an edge.
        Sleep(100);
        const double beforeRelease = SecondsSince(t0);
        Xdo(std::string("keyup ") + a.key);
        // The shortest hold assumes the press landed as keydown ended and the release as keyup
        // began. With pressing 0.02, beforeRelease 0.40 and longest 0.43, shortest is 0.38, and
        // the distance must lie between 64.6 and 98.9 px.
        const double longest = SecondsSince(t0), shortest = beforeRelease - pressing;
        EXPECT_EQ(seen.size(), 3u) << "the heading's three frames did not all show";
        const Car after = Where();
        // Projects the move onto the arrow's direction, so going left from 320 to 250 gives 70.
        // The two checks below demand that the other axis did not change.
        const int moved = (after.x - before.x) * a.dx + (after.y - before.y) * a.dy;
        EXPECT_EQ((after.x - before.x) * a.dy, 0);
        EXPECT_EQ((after.y - before.y) * a.dx, 0);
        // A slow run of pictures may hold the key long enough to reach the edge, where it stops.
        const int room = a.dx > 0   ? 604 - before.x
                         : a.dx < 0 ? before.x
                         : a.dy > 0 ? 444 - before.y
                                    : before.y;
        EXPECT_GE(moved, std::min(170.0 * shortest, room - 1.0))
            << moved << " px in " << shortest << " s at least, " << room << " px to the edge";
        EXPECT_LE(moved, std::min(230.0 * longest, room + 1.0))
            << moved << " px in " << longest << " s at most, " << room << " px to the edge";
    }
}

TEST_F(Window, LongHoldsStopAtTheEdges) {
    Start();
    // Order matters, as each hold starts where the last one ended. At 200 px/s, Right needs 284 px
    // or 1.42 s, Down 204 px or 1.02 s, Left 604 px or 3.02 s and Up 444 px or 2.22 s, so each
    // hold has about half a second to spare.
    const struct {
        const char* key;
        int ms, x, y;  // -1: not checked
    } holds[] = {{"Right", 1900, 604, -1},
                 {"Down", 1500, -1, 444},
                 {"Left", 3500, 0, -1},
                 {"Up", 2700, -1, 0}};
    for (const auto& h : holds) {
        SCOPED_TRACE(h.key);
        Xdo(std::string("keydown ") + h.key);
        Sleep(h.ms);
        Xdo(std::string("keyup ") + h.key);
        const Car c = Where();
        if (h.x >= 0) {
            EXPECT_EQ(c.x, h.x);
        }
        if (h.y >= 0) {
            EXPECT_EQ(c.y, h.y);
        }
    }
}

TEST_F(Window, CombinationsOfArrowsPickTheirBaseFrame) {
    Start();
    // Bases rise by 3 per eighth of a turn, clockwise from up. Up beats Down. Left beats Right
    // when they are alone, but Right wins once a vertical arrow is held as well.
    const Heading combos[] = {
        {"Up", 0},
        {"Up Right", 3},
        {"Right", 6},
        {"Down Right", 9},
        {"Down", 12},
        {"Down Left", 15},
        {"Left", 18},
        {"Up Left", 21},
        {"Left Right", 18},
        {"Up Down", 0},
        {"Up Down Right", 3},
        {"Up Down Left", 21},
        {"Up Left Right", 3},
        {"Down Left Right", 9},
        {"Up Down Left Right", 3},
    };
    for (const Heading& h : combos) {
        SCOPED_TRACE(h.keys);
        Xdo(std::string("keydown ") + h.keys);
        // Taken while the keys are held. X may hand the presses over a pass or two apart, so a
        // picture taken between them gets another try.
        Car c = Where();
        // Only a wrong frame is retried harmlessly; a picture in which Where finds no car has
        // already failed the test.
        for (int tries = 0; tries < 3 && (c.frame < h.base || c.frame > h.base + 2); ++tries)
            c = Where();
        Xdo(std::string("keyup ") + h.keys);
        EXPECT_GE(c.frame, h.base);
        EXPECT_LE(c.frame, h.base + 2);
        if (std::string(h.keys) == "Down Right") KeepShot();
    }
}

TEST_F(Window, ReleasedCarStaysAndOtherInputDoesNothing) {
    Start();
    Xdo("keydown Right");
    // About 40 px at 200 px/s, well short of the edge, so the car stops because of the release.
    Sleep(200);
    Xdo("keyup Right");
    const Car released = Where();
    EXPECT_GE(released.frame, 6);
    EXPECT_LE(released.frame, 8);
    Xdo("key a space Return Shift_L Tab F1");
    Xdo("mousemove --sync 100 100 click 1");
    Sleep(200);
    const Car later = Where();
    EXPECT_EQ(later.x, released.x);
    EXPECT_EQ(later.y, released.y);
    EXPECT_EQ(later.frame, released.frame);
}

TEST_F(Window, EscapeEndsTheProgramWithStatusZero) {
    Start();
    // Waits for a picture first, so Escape reaches a program that is already drawing.
    Where();
    QuitsOnEscape(1000);
}

TEST_F(Window, MissingSheetIsReported) {
    std::remove((dir_ + "/Voiture2.bmp").c_str());
    const std::string err = dir_ + "/stderr.txt";
    const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // Uses Spawn directly instead of Start so that the program's stderr can go to the file.
    program_ = Spawn({VEXLET_DEMO}, dir_, fd);
    close(fd);
    const int status = Finish(10000);
    // -1 is no wait status, so it must be ruled out before the macros below read it.
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream in(err);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.rfind("Problem: ", 0), 0u) << text;
    EXPECT_NE(text.find("Voiture2.bmp"), std::string::npos) << text;
    std::remove(err.c_str());
}

// Reads the resident memory of a process, in KiB.
long ResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    // Stays -1 if the file cannot be opened or has no VmRSS line.
    long value = -1;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            break;
        }
        // Discards the rest of the line, so the next word read is the following line's label.
        std::getline(status, key);
    }
    return value;
}

// A minute (VEXLET_SOAK_SECONDS) of random presses of arrows and other keys, with a picture now
// and then: the demo never dies, shows one car inside the window, and keeps its memory flat.
TEST_F(Window, SoakOfRandomKeys) {
    const char* env = std::getenv("VEXLET_SOAK_SECONDS");
    // Text that is not a number gives 0, which skips the loop and then fails the check on shots.
    // Very short soaks fail it too, since only about one round in four takes a picture.
    const double seconds = env ? std::atof(env) : 60.0;
    // The fixed seed repeats the sequence of choices, though the number of rounds still depends on
    // timing.
    std::mt19937 rng(20261222);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const char* keys[] = {"Up", "Down", "Left", "Right", "a", "space", "Shift_L", "Return", "x"};
    Start();
    for (int i = 0; i < 3; ++i) Where();  // the first pictures settle what the demo keeps
    const long before = ResidentKiB(program_);
    const auto start = Clock::now();
    int shots = 0;
    while (SecondsSince(start) < seconds) {
        std::string held;
        // The 9 must match the length of keys. A key may be drawn twice; keyup gets the same list,
        // so none stays held into the next round.
        for (int k = 0, n = 1 + pick(3); k < n; ++k) held += std::string(" ") + keys[pick(9)];
        Xdo("keydown" + held);
        Sleep(10 + pick(300));
        if (pick(4) == 0) {
            const Car c = Where();
            ++shots;
            EXPECT_GE(c.x, 0);
            EXPECT_LE(c.x, 604);
            EXPECT_GE(c.y, 0);
            EXPECT_LE(c.y, 444);
        }
        Xdo("keyup" + held);
        // Finish(0) gives -1 while the program is still running.
        ASSERT_EQ(Finish(0), -1) << "the demo died";
        if (HasFailure()) break;
    }
    const long after = ResidentKiB(program_);
    EXPECT_GT(shots, 10);
    EXPECT_LT(after - before, 2048)
        << "resident memory grew from " << before << " to " << after << " KiB";
    QuitsOnEscape(1000);
}

}  // namespace

int main(int argc, char** argv) {
    // The expected frames come from the same sheet that SetUp copies for the demo.
    return testing_x::RunInX(argc, argv, [] { return g_frames.Load(VEXLET_CAR_SHEET); });
}
