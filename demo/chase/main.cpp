// The chase example: click where your car (the blue one) should go. It steers there and slides
// along anything its pixels would touch, never into it, as do four computer cars driving round
// the road. D saves the picture as "Chase.bmp"; Escape or closing the window quits.
// Usage: vexlet_chase [--seed N] [--help]
#include <SDL.h>

#include <clocale>
#include <cstdio>

#include "arguments.h"
#include "chase.h"
#include "loop.h"
#include "problem.h"
#include "window.h"

namespace {

struct Run {
    chase::Chase game;
    SDL_Surface* screen;
};

bool Pass(void* state) {
    Run* run = static_cast<Run*>(state);
    return run->game.Frame(run->screen);
}

const char kUsage[] = "usage: %s [--seed N]\n";
const char kControls[] =
    "Click where your car should go: it steers there, sliding along anything it would touch.\n"
    "  left click      drive the blue car to that point\n"
    "  D               save the picture as Chase.bmp in the working directory\n"
    "  Escape          quit (as does closing the window)\n"
    "  --seed N        another repeatable run of the computer cars (N: decimal digits, 0 to "
    "4294967295, default 1)\n";

// The seed of the computer cars' waypoints: 1 unless --seed N gives another.
demo::Args ReadArgs(int argc, char** argv, unsigned* seed) {
    *seed = 1;
    const demo::Option options[] = {{"--seed", demo::ReadSeed, seed}};
    return demo::ReadArgs(argc, argv, options, 1);
}

}  // namespace

int main(int argc, char** argv) {
    unsigned seed;
    switch (ReadArgs(argc, argv, &seed)) {
    case demo::Args::kHelp:
        std::printf(kUsage, argv[0]);
        std::printf("%s", kControls);
        return 0;
    case demo::Args::kBad: std::fprintf(stderr, kUsage, argv[0]); return 2;
    case demo::Args::kRun: break;
    }
    // The caption holds a dash beyond ASCII: X takes a UTF-8 title only under a UTF-8 locale.
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "");
    SDL_Surface* screen = demo::OpenWindow(argv[0], chase::kWidth, chase::kHeight);
    if (!screen) return 1;
    // The sheets are loaded after the video mode, which they are converted to, and the game goes
    // before SDL_Quit, which would take its surfaces with it. On the heap: in a browser the passes
    // run after main has given the page back.
    Run* run = new Run{chase::Chase(seed), screen};
    if (!run->game.Load()) {
        delete run;
        return demo::Problem();
    }
    demo::RunPasses(Pass, run, 2);  // a breath between pictures, for the rest of the machine
    delete run;
    SDL_Quit();
    return 0;
}
