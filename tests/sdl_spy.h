// Link-time wrappers (-Wl,--wrap=...) around the SDL calls the sprite makes, so that tests can
// make them fail on demand and check that every lock is released and every surface freed; and
// the global operator new and delete, so that a new (std::nothrow) can fail on demand too, and
// allocations can be counted.
#ifndef VEXLET_TEST_SDL_SPY_H
#define VEXLET_TEST_SDL_SPY_H

#include <SDL.h>
#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace spy {

// One SDL_BlitSurface call as it was made, before SDL clipped its rectangles.
struct Blit {
    SDL_Surface* src;
    SDL_Rect from;
    SDL_Surface* dst;
    SDL_Rect to;
};

struct State {
    int failLockAt = 0;          // the Nth SDL_LockSurface from now fails (1 = the next); 0 = none
    bool failCreateRGB = false;  // SDL_CreateRGBSurface returns null
    bool failDisplayFormat = false;
    int failNothrowNewAt = 0;  // the Nth new (std::nothrow) from now returns null; 0 = none
    int failNewAt = 0;         // the Nth plain new from now throws std::bad_alloc; 0 = none
    long news = 0;             // calls of operator new, of every form (aligned and nothrow too)
    int locks = 0;             // successful SDL_LockSurface calls
    int unlocks = 0;           // SDL_UnlockSurface calls
    int blits = 0;             // SDL_UpperBlit calls (SDL_BlitSurface is that)
    bool recordBlits = false;  // keep each of them in recorded
    std::vector<Blit> recorded;
    std::map<const SDL_Surface*, int> held;   // locks held per surface
    std::map<const SDL_Surface*, int> frees;  // SDL_FreeSurface calls per surface
    std::map<const SDL_Surface*, int> gone;   // of those, the calls that destroyed it
};

State& state();
void Reset();
// Every surface unlocked as often as it was locked.
bool Balanced();

// A fixture that starts each test with a fresh spy and ends it with every lock released.
class Test : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override {
        EXPECT_TRUE(Balanced()) << "a surface was left locked";
        Reset();
    }
};

}  // namespace spy

#endif
