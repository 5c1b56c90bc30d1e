// What the examples' headless tests share: a scratch folder holding copies of an example's
// pictures, the clock the tests set (fake_clock.h: include this in one file of a binary only),
// SDL's video on the dummy driver, and a player's events pushed into SDL's queue.
#ifndef VEXLET_TESTS_EXAMPLE_FIXTURE_H
#define VEXLET_TESTS_EXAMPLE_FIXTURE_H

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_clock.h"
#include "scratch.h"

namespace testing_example {

inline void PushKey(SDLKey sym, Uint8 type = SDL_KEYDOWN) {
    SDL_Event e{};
    e.type = type;
    e.key.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    ASSERT_EQ(SDL_PushEvent(&e), 0);
}

inline void PushClick(int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = button;
    e.button.state = SDL_PRESSED;
    e.button.x = static_cast<Uint16>(x);
    e.button.y = static_cast<Uint16>(y);
    ASSERT_EQ(SDL_PushEvent(&e), 0);
}

// Empties SDL's queue, so that a test sees only the events it pushes.
inline void DrainEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
}

inline std::string Caption() {
    char* title = nullptr;
    SDL_WM_GetCaption(&title, nullptr);
    return title ? title : "";
}

class ExampleTest : public ::testing::Test {
protected:
    // Enters a scratch folder made from the mkdtemp template, holding copies of the files of
    // folder, with the clock the tests set at ticks. A death test's child runs this too, then
    // exits without the tear-down.
    void EnterWith(const std::string& tmpl, const std::string& folder,
                   const std::vector<std::string>& files, Uint32 ticks) {
        dir_ = testing_scratch::EnterScratch(tmpl, &home_);
        ASSERT_FALSE(dir_.empty());
        for (const std::string& name : files) testing_scratch::CopyFile(folder + "/" + name, name);
        testing_clock::fake = true;
        testing_clock::ticks = ticks;
    }

    // SDL's video and a 640 x 480 software screen at 16 bits, as the examples open theirs.
    void OpenScreen() {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        screen_ = SDL_SetVideoMode(640, 480, 16, SDL_SWSURFACE);
        ASSERT_NE(screen_, nullptr) << SDL_GetError();
    }

    // SDL shut down, the real clock back and the scratch folder gone; a test's own tear-down
    // frees what it made first.
    void TearDown() override {
        SDL_Quit();
        testing_clock::fake = false;
        ASSERT_TRUE(testing_scratch::LeaveScratch(dir_, home_));
    }

    std::string dir_, home_;
    SDL_Surface* screen_ = nullptr;
};

}  // namespace testing_example

#endif
