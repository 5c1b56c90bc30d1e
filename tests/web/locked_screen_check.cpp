// What the browser build knows of the screen the program holds locked (platform.h's
// AskLockedScreen), against what Emscripten's SDL was told: every lock, unlock, alpha, clip
// rectangle and surface made or freed changes the answer at once, though the answers are kept
// between calls, and a Draw with nothing changed does not ask JavaScript again. The page's title
// gives the cases and how many differed; each difference is also written to the console, where the
// browser test sees it as an error.
#include <SDL.h>
#include <emscripten.h>

#include <cstdio>

#include "platform.h"

namespace {

using vexlet_platform::AskLockedScreen;
using vexlet_platform::JavaScriptAsks;
using vexlet_platform::LockedScreen;

struct Tally {
    int cases = 0, differ = 0;
    void Check(bool same, const char* what) {
        ++cases;
        if (same) return;
        ++differ;
        std::fprintf(stderr, "the locked screen's answer is wrong: %s\n", what);
    }
};

SDL_Surface* Sheet() {
    return SDL_CreateRGBSurface(SDL_SWSURFACE, 8, 8, 32, 0xff, 0xff00, 0xff0000, 0xff000000);
}

bool Is(const LockedScreen& ls, int first, int second, SDL_Rect clip) {
    return ls.alpha[0] == first && ls.alpha[1] == second && ls.clip.x == clip.x &&
           ls.clip.y == clip.y && ls.clip.w == clip.w && ls.clip.h == clip.h;
}

bool Unlocked(const LockedScreen& ls) { return ls.alpha[0] == -1 && ls.alpha[1] == -1; }

}  // namespace

int main() {
    SDL_Init(SDL_INIT_VIDEO);
    SDL_Surface* screen = SDL_SetVideoMode(64, 48, 32, SDL_SWSURFACE);
    SDL_Surface* a = Sheet();
    SDL_Surface* b = Sheet();
    const SDL_Rect whole = {0, 0, 64, 48};
    Tally t;
    t.Check(screen && a && b, "the surfaces could not be made");

    t.Check(Unlocked(AskLockedScreen(a, b, screen)), "unlocked, as the program starts");
    SDL_LockSurface(screen);
    t.Check(Is(AskLockedScreen(a, b, screen), 255, 255, whole), "locked");
    // Asked again with nothing changed, as every Draw of a pass asks: JavaScript is not.
    const unsigned long asks = JavaScriptAsks();
    for (int i = 0; i < 100; ++i) AskLockedScreen(a, b, screen);
    AskLockedScreen(b, a, screen);
    AskLockedScreen(nullptr, a, screen);
    t.Check(JavaScriptAsks() == asks, "JavaScript asked again with nothing changed");

    // Each change between two asks, and each answer after it.
    SDL_SetAlpha(a, SDL_SRCALPHA, 110);
    t.Check(Is(AskLockedScreen(a, b, screen), 110, 255, whole), "an alpha set while locked");
    t.Check(Is(AskLockedScreen(b, a, screen), 255, 110, whole), "the same, the other way round");
    SDL_SetAlpha(a, 0, 0);
    t.Check(Is(AskLockedScreen(a, b, screen), 255, 255, whole), "the alpha switched off");
    t.Check(Is(AskLockedScreen(nullptr, b, screen), -1, 255, whole), "no first source");
    SDL_Rect part = {3, 4, 20, 10};
    SDL_SetClipRect(screen, &part);
    t.Check(Is(AskLockedScreen(a, b, screen), 255, 255, {3, 4, 20, 10}), "a clip rectangle");
    SDL_SetClipRect(screen, nullptr);
    t.Check(Is(AskLockedScreen(a, b, screen), 255, 255, whole), "the clip rectangle taken off");
    SDL_LockSurface(screen);
    SDL_UnlockSurface(screen);
    t.Check(Is(AskLockedScreen(a, b, screen), 255, 255, whole), "still locked once");
    SDL_UnlockSurface(screen);
    t.Check(Unlocked(AskLockedScreen(a, b, screen)), "unlocked");
    t.Check(Unlocked(AskLockedScreen(a, b, screen)), "unlocked, asked again");
    SDL_LockSurface(screen);
    t.Check(Is(AskLockedScreen(a, b, screen), 255, 255, whole), "locked again");
    t.Check(Unlocked(AskLockedScreen(a, b, b)), "a target that is not the screen");
    t.Check(Is(AskLockedScreen(a, b, screen), 255, 255, whole), "the screen after another target");

    // More sources than are kept at once, each with an alpha of its own, asked over and over.
    SDL_Surface* many[12];
    for (int i = 0; i < 12; ++i) {
        many[i] = Sheet();
        SDL_SetAlpha(many[i], SDL_SRCALPHA, 10 + i);
    }
    bool right = true;
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 12; ++i)
            right = right && Is(AskLockedScreen(many[i], many[(i + 5) % 12], screen), 10 + i,
                                10 + (i + 5) % 12, whole);
    t.Check(right, "many sources");
    for (SDL_Surface* s : many) SDL_FreeSurface(s);

    // A surface freed and another made, as like as not at the same address, with another alpha.
    SDL_SetAlpha(b, SDL_SRCALPHA, 60);
    t.Check(Is(AskLockedScreen(a, b, screen), 255, 60, whole), "the second alpha");
    SDL_FreeSurface(b);
    SDL_Surface* c = Sheet();
    t.Check(Is(AskLockedScreen(a, c, screen), 255, 255, whole), "a surface made after one freed");
    SDL_UnlockSurface(screen);

    char title[120];
    std::snprintf(title, sizeof title, "Locked screen — %d cases, %d differ", t.cases, t.differ);
    EM_ASM({ document.title = UTF8ToString($0); }, title);
    SDL_FreeSurface(a);
    SDL_FreeSurface(c);
    return 0;
}
