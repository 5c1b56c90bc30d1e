// The car demo's own functions, driven through real SDL events on the dummy video driver, with a
// clock that the tests set.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Vexlet.h"
#include "bmp_files.h"
#include "example_fixture.h"
#include "surfaces.h"

// The demo's program-wide variables and functions (demo/car/main.cpp, with main renamed).
extern SDL_Surface* screen;
extern SDL_Event event;
extern Vexlet* voiture;
extern int FD, FG, FH, FB;
extern Uint32 LastTime, CurTime;
extern double DeltaTime;
extern int done;
void ComplainAndExit();
double Delta_Time();
void InitSDL();
void InitGame();
void UpdatePlayer();
void EventsHandle();
int DemoMain(int argc, char** argv);

namespace {

using testing_scratch::WriteFile;

constexpr int kSheetColumns = 6;

// Queues one SDL event for the demo to read at its next EventsHandle. The key is used just for
// key-down and key-up; for other types sym is ignored, so a caller may pass one with SDL_QUIT.
void Push(Uint8 type, SDLKey sym = SDLK_UNKNOWN) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_KEYDOWN || type == SDL_KEYUP) {
        e.key.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
    }
    ASSERT_EQ(SDL_PushEvent(&e), 0);
}

struct Rgb {
    int r, g, b;
};

Rgb ColourAt(SDL_Surface* s, int x, int y) {
    Uint8 r, g, b;
    SDL_GetRGB(testing_sdl::GetPixel(s, x, y), s->format, &r, &g, &b);
    return {r, g, b};
}

// Compares channel by channel because the screen has 16 bits a pixel. A channel kept in five bits
// can lose up to 7 of its 255 steps, which a tolerance of 8 covers.
bool Near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

class Demo : public testing_example::ExampleTest {
protected:
    void SetUp() override {
        const std::string sheet = VEXLET_CAR_SHEET;
        EnterWith("/tmp/vexlet-demo-XXXXXX", sheet.substr(0, sheet.rfind('/')), {"Voiture2.bmp"},
                  0);
        // The bare name resolves in the working directory, so this has to follow EnterWith. The
        // tests keep this copy as the reference for what the demo draws.
        sheet_ = SDL_LoadBMP("Voiture2.bmp");
        ASSERT_NE(sheet_, nullptr) << SDL_GetError();

        // These variables are program-wide and outlive a test, so a key left held or an old tick
        // count would otherwise carry over into the next one.
        FD = FG = FH = FB = 0;
        LastTime = CurTime = 0;
        DeltaTime = 0;
        done = 0;
        InitSDL();  // the demo's own video set-up
        testing_example::DrainEvents();
    }

    void TearDown() override {
        // Deleting null does nothing, which covers the tests that create no car. Clearing the
        // pointer keeps a later TearDown from deleting the same car twice.
        delete voiture;
        voiture = nullptr;
        SDL_FreeSurface(sheet_);
        ExampleTest::TearDown();
    }

    // Is (x, y) of frame n an opaque pixel of the car?
    bool Opaque(int frame, int x, int y) const {
        // Outside its 32 x 32 frame the car counts as transparent. CarMismatches relies on this:
        // it asks for coordinates from -4 to 35, which would otherwise read a neighbouring frame
        // or leave the sheet.
        if (x < 0 || y < 0 || x >= 32 || y >= 32) return false;
        return SheetColour(frame, x, y).r != 255 || SheetColour(frame, x, y).g != 0 ||
               SheetColour(frame, x, y).b != 255;
    }
    Rgb SheetColour(int frame, int x, int y) const {
        // Frames run left to right, then down. Frame 10 is column 10 % 6 = 4 and row 10 / 6 = 1,
        // so its corner is at (128, 32).
        return ColourAt(sheet_, frame % kSheetColumns * 32 + x, frame / kSheetColumns * 32 + y);
    }

    // How many pixels of the 36 x 36 block at (x, y) differ from frame n drawn there over its
    // grey shadow 4 right and 4 down, on black.
    int CarMismatches(int frame, int x0, int y0) const {
        // The block is 36 wide and high: 32 for the frame plus 4 for the shadow's offset. The car
        // is tested before the shadow because it lies on top where both cover a pixel. The
        // shadow's expected value is 200 * 125 / 255, about 98.
        int bad = 0;
        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 36; ++x) {
                const Rgb seen = ColourAt(screen, x0 + x, y0 + y);
                Rgb want{0, 0, 0};
                if (Opaque(frame, x, y))
                    want = SheetColour(frame, x, y);
                else if (Opaque(frame, x - 4, y - 4))
                    want = {98, 98, 98};  // grey 200 at alpha 125 over black
                if (!Near(seen, want, 8)) ++bad;
            }
        return bad;
    }

    // Tests the raw pixel value with no tolerance, so even the faintest trace of a car or shadow
    // fails.
    bool Black(int x0, int y0, int w, int h) const {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                if (testing_sdl::GetPixel(screen, x, y) != 0) return false;
        return true;
    }

    // Mask 10 is 2 + 8, so Down and Right. EventsHandle runs before the return, so the keys
    // already count as held at the next UpdatePlayer.
    void Hold(int mask) {  // bits: Up, Down, Left, Right
        const SDLKey keys[] = {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT};
        for (int i = 0; i < 4; ++i)
            if (mask & 1 << i) Push(SDL_KEYDOWN, keys[i]);
        EventsHandle();
    }
    // Sends a key-up for all four arrows, held or not, so callers need not remember which mask
    // they used.
    void ReleaseAll() {
        for (SDLKey k : {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT}) Push(SDL_KEYUP, k);
        EventsHandle();
    }

    SDL_Surface* sheet_ = nullptr;
};

TEST_F(Demo, StartsFacingUpAtTheCentreWithItsShadow) {
    // Queued before the demo starts, so its loop finds the request in the first pass and returns.
    // The car outlives DemoMain, which lets the checks below inspect it.
    Push(SDL_KEYDOWN, SDLK_ESCAPE);
    EXPECT_EQ(DemoMain(0, nullptr), 0);
    ASSERT_NE(voiture, nullptr);
    EXPECT_EQ(voiture->m_PosX, 320.0f);
    EXPECT_EQ(voiture->m_PosY, 240.0f);
    EXPECT_EQ(voiture->m_Frame, 0);
    EXPECT_EQ(voiture->m_ShadowOffsetX, 4);
    EXPECT_EQ(voiture->m_ShadowOffsetY, 4);
    EXPECT_EQ(screen->w, 640);
    EXPECT_EQ(screen->h, 480);
    EXPECT_EQ(screen->format->BitsPerPixel, 16);
    EXPECT_EQ(CarMismatches(0, 320, 240), 0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
}

TEST_F(Demo, HeldArrowsPickTheBaseFrame) {
    InitGame();
    // Up, Down, Left, Right as bits 0 to 3; -1 where the frame stays as it was.
    const int base[16] = {-1, 0, 12, 0, 18, 21, 15, 21, 6, 3, 9, 3, 18, 3, 9, 3};
    // 1050 / 50 = 21 and 21 mod 3 = 0, so the frame seen is the base frame with nothing added.
    testing_clock::ticks = 1050;  // phase 0
    for (int mask = 0; mask < 16; ++mask) {
        SCOPED_TRACE(::testing::Message() << "keys " << mask);
        voiture->SetPos(300.0f, 200.0f);
        // No frame has this number, so finding 99 afterwards proves that UpdatePlayer left the
        // frame alone.
        voiture->m_Frame = 99;
        Hold(mask);
        DeltaTime = 0.01;
        UpdatePlayer();
        // Opposite keys do not cancel here: Up with Down gives 0 as Up alone does, Left with Right
        // gives 18 as Left alone does, and all four give 3, the same as Up with Right.
        EXPECT_EQ(voiture->m_Frame, base[mask] < 0 ? 99 : base[mask]);
        ReleaseAll();
        EXPECT_EQ(FD + FG + FH + FB, 0);
    }
}

TEST_F(Demo, AnimationFollowsTheClock) {
    InitGame();
    Hold(8);  // Right
    // The frame is 6 plus (ticks / 50) mod 3. At 149 ms that is 6 + 2 = 8, at 150 ms the phase
    // wraps to 0, and at 1000 ms it is 20 mod 3 = 2.
    const struct {
        Uint32 ticks;
        int frame;
    } steps[] = {{0, 6}, {49, 6}, {50, 7}, {100, 8}, {149, 8}, {150, 6}, {1000, 8}};
    for (const auto& s : steps) {
        testing_clock::ticks = s.ticks;
        UpdatePlayer();
        EXPECT_EQ(voiture->m_Frame, s.frame) << "at " << s.ticks << " ms";
    }
    // Released, the car keeps its last frame.
    ReleaseAll();
    // The phase is 0 at this time, so a car still animating would show frame 6 instead of 8.
    testing_clock::ticks = 1050;
    UpdatePlayer();
    EXPECT_EQ(voiture->m_Frame, 8);
}

TEST_F(Demo, MovesAt200PixelsPerSecondWithinTheWindow) {
    InitGame();
    // The limits leave room for the 36-pixel block: 640 - 36 = 604 and 480 - 36 = 444. With Left
    // and Right from 600, the car goes to 620, is held at 604, then moves back 20 to 584; the
    // other order would end at 600. A diagonal moves the full distance on both axes.
    const struct {
        const char* what;
        int keys;  // Up, Down, Left, Right as bits 0 to 3
        float x, y;
        Uint32 ms;
        float wantX, wantY;
    } cases[] = {
        {"right", 8, 320, 240, 500, 420, 240},
        {"down and right", 10, 320, 240, 500, 420, 340},
        {"right stops at 604", 8, 600, 240, 1000, 604, 240},
        {"down stops at 444", 2, 320, 440, 1000, 320, 444},
        {"left stops at 0", 4, 10, 240, 1000, 0, 240},
        {"up stops at 0", 1, 320, 10, 1000, 320, 0},
        {"left and right cancel", 12, 300, 240, 100, 300, 240},
        {"right's limit comes before left", 12, 600, 240, 100, 584, 240},
        {"down's limit comes before up", 3, 320, 440, 100, 320, 424},
        {"no time, no move", 8, 100, 100, 0, 100, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        voiture->SetPos(c.x, c.y);
        Hold(c.keys);
        LastTime = 7000;
        testing_clock::ticks = 7000 + c.ms;
        // Must come before UpdatePlayer, which moves the car by the DeltaTime computed here.
        Delta_Time();
        UpdatePlayer();
        EXPECT_EQ(voiture->m_PosX, c.wantX);
        EXPECT_EQ(voiture->m_PosY, c.wantY);
        ReleaseAll();
    }
}

TEST_F(Demo, DeltaTimeSurvivesTheTickWrap) {
    // Unsigned subtraction wraps: 0x10 - 0xfffffff0 is 32 ms, hence 0.032 s. Taking the difference
    // in a signed or floating type would give a huge negative step.
    LastTime = 0xfffffff0u;
    testing_clock::ticks = 0x10;
    EXPECT_DOUBLE_EQ(Delta_Time(), 0.032);
    EXPECT_EQ(LastTime, 0x10u);
    EXPECT_EQ(CurTime, 0x10u);
    EXPECT_DOUBLE_EQ(Delta_Time(), 0.0);  // two passes in one millisecond
    EXPECT_EQ(DeltaTime, 0.0);
}

TEST_F(Demo, OneKeyDownDrivesUntilItsKeyUp) {
    InitGame();
    // Starts at -1 so that a query which fills in nothing cannot pass for a delay of 0, SDL's
    // value for repeat switched off.
    int delay = -1, interval = -1;
    SDL_GetKeyRepeat(&delay, &interval);
    EXPECT_EQ(delay, 0) << "key repeat is on";

    Push(SDL_KEYDOWN, SDLK_DOWN);
    for (int pass = 1; pass <= 5; ++pass) {
        testing_clock::ticks = pass * 100;
        Delta_Time();
        EventsHandle();
        UpdatePlayer();
        // Each pass lasts 100 ms, so it adds 200 * 0.1 = 20 pixels from a single key-down. The
        // comparison allows for rounding that may build up over the passes.
        EXPECT_FLOAT_EQ(voiture->m_PosY, 240.0f + 20.0f * pass);
    }
    Push(SDL_KEYUP, SDLK_DOWN);
    testing_clock::ticks = 600;
    Delta_Time();
    EventsHandle();
    UpdatePlayer();
    EXPECT_FLOAT_EQ(voiture->m_PosY, 340.0f);
}

TEST_F(Demo, OtherInputChangesNothing) {
    InitGame();
    for (SDLKey k : {SDLK_a, SDLK_LSHIFT, SDLK_SPACE, SDLK_RETURN}) Push(SDL_KEYDOWN, k);
    // Escape and D act on key-down, so their key-ups alone must neither quit nor save.
    for (SDLKey k : {SDLK_ESCAPE, SDLK_d, SDLK_a}) Push(SDL_KEYUP, k);
    Push(SDL_MOUSEMOTION);
    Push(SDL_MOUSEBUTTONDOWN);
    Push(SDL_ACTIVEEVENT);
    Push(SDL_VIDEOEXPOSE);
    EventsHandle();
    EXPECT_EQ(FD + FG + FH + FB, 0);
    EXPECT_EQ(done, 0);
    EXPECT_NE(access("Vexlet_Example2.bmp", F_OK), 0);
}

TEST_F(Demo, DSavesThePictureAndReplacesIt) {
    InitGame();
    UpdatePlayer();
    Push(SDL_KEYDOWN, SDLK_d);
    EventsHandle();
    SDL_Surface* shot = SDL_LoadBMP("Vexlet_Example2.bmp");
    ASSERT_NE(shot, nullptr) << SDL_GetError();
    EXPECT_EQ(shot->w, 640);
    EXPECT_EQ(shot->h, 480);
    // Pixel (336, 256) is the middle of the frame drawn at (320, 240).
    const Rgb car = ColourAt(screen, 336, 256);
    EXPECT_TRUE(Near(ColourAt(shot, 336, 256), car, 8));
    SDL_FreeSurface(shot);

    // Whitens the screen so that the second picture differs from the first; a file left from the
    // first save would still show the car here.
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 255, 255, 255));
    Push(SDL_KEYDOWN, SDLK_d);
    Push(SDL_KEYUP, SDLK_d);
    EventsHandle();
    shot = SDL_LoadBMP("Vexlet_Example2.bmp");
    ASSERT_NE(shot, nullptr) << SDL_GetError();
    EXPECT_TRUE(Near(ColourAt(shot, 336, 256), {255, 255, 255}, 8));
    SDL_FreeSurface(shot);
}

TEST_F(Demo, QuittingEndsTheLoopOnlyAfterThePass) {
    for (Uint8 quit : {Uint8(SDL_KEYDOWN), Uint8(SDL_QUIT)}) {
        SCOPED_TRACE(quit == SDL_QUIT ? "window closed" : "Escape");
        delete voiture;
        voiture = nullptr;
        // The run before sent key-downs without key-ups and ended on a quit request, so its state
        // is cleared before the loop starts again.
        FD = FG = FH = FB = done = 0;
        LastTime = 0;
        testing_clock::ticks = 500;  // the first pass moves by the whole start-up time
        SDL_FillRect(screen, nullptr, 0);
        voiture = new Vexlet("Voiture2.bmp", 32, 32, 24);  // the car drawn by an earlier pass
        voiture->SetPos(320.0f, 240.0f);
        voiture->SetColorKey();
        voiture->Draw(screen, 0, 0);
        // DemoMain makes its own car, so this one goes, leaving just its pixels on the screen for
        // the first pass to erase.
        delete voiture;
        voiture = nullptr;

        Push(SDL_KEYDOWN, SDLK_DOWN);
        Push(quit, SDLK_ESCAPE);
        Push(SDL_KEYDOWN, SDLK_RIGHT);  // behind the quit request, still handled
        EXPECT_EQ(DemoMain(0, nullptr), 0);
        EXPECT_EQ(voiture->m_PosX, 420.0f);
        EXPECT_EQ(voiture->m_PosY, 340.0f);
        // Down and right has base frame 9, and 500 / 50 = 10 has phase 1, giving 10.
        EXPECT_EQ(voiture->m_Frame, 10);  // down and right, phase (500 / 50) mod 3
        EXPECT_EQ(CarMismatches(10, 420, 340), 0);
        EXPECT_TRUE(Black(320, 240, 36, 36));  // the old place is erased
    }
}

TEST_F(Demo, MissingSheetIsReported) {
    // The statement runs in a child process, so its exit does not end the test run. The pattern is
    // matched against what the child writes to stderr.
    EXPECT_EXIT(
        {
            std::remove("Voiture2.bmp");
            InitGame();
        },
        ::testing::ExitedWithCode(1), "Problem: .*Voiture2.bmp");
}

TEST_F(Demo, BrokenSheetIsReported) {
    const std::string good = testing_bmp::Build(32, 32, 24, std::vector<uint32_t>(32 * 32, 0));
    // Each entry breaks the file at a different point of loading. The PNG bytes need their
    // explicit length of 16, since they contain zeros that would otherwise end the string after 8.
    const struct {
        const char* what;
        std::string bytes;
    } sheets[] = {
        {"empty", ""},
        {"not a picture", "BM this is not a picture"},
        {"wrong magic", "XM" + good.substr(2)},
        {"header cut short", good.substr(0, 30)},
        {"zero width", testing_bmp::Build(0, 32, 24, {}, {}, 0, std::string(64, 'x'))},
        {"absurd depth", testing_bmp::Build(32, 32, 99, {}, {}, 0, std::string(64, 'x'))},
        {"a PNG", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
    };
    for (const auto& s : sheets) {
        SCOPED_TRACE(s.what);
        EXPECT_EXIT(
            {
                WriteFile("Voiture2.bmp", s.bytes);
                InitGame();
            },
            ::testing::ExitedWithCode(1), "^Problem: .*Voiture2.bmp");
    }
}

TEST_F(Demo, StartupFailureIsReported) {
    // SDL is shut down first so that InitSDL has to open the video driver again and meets the
    // unknown name. The changed environment stays in the child process.
    EXPECT_EXIT(
        {
            SDL_Quit();
            setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
            InitSDL();
        },
        ::testing::ExitedWithCode(1), "Problem: ");
}

}  // namespace
