// The swarm example: a thousand cars over their shadows, driving to random points; every pass
// finds each pair of cars whose pixels meet, draws those cars blue and turns them away from each
// other. Up and Down add or remove 500 cars, M switches the masks off and on, D saves the picture
// as "Swarm.bmp", Escape or closing the window quits. The caption gives the cars, the pairs and
// the last pass's times.
// Usage: vexlet_swarm [--cars N] [--seed N] [--size WxH] [--help]
#include <SDL.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "arguments.h"
#include "loop.h"
#include "problem.h"
#include "swarm.h"
#include "window.h"

namespace {

struct Run {
    swarm::Swarm game;
    SDL_Surface* screen;
};

bool Pass(void* state) {
    Run* run = static_cast<Run*>(state);
    return run->game.Frame(run->screen);
}

const char kUsage[] = "usage: %s [--cars N] [--seed N] [--size WxH]\n";
const char kControls[] =
    "Cars drive to random points over their shadows; those whose pixels touch another's are "
    "drawn blue, and turn away.\n"
    "  Up, Down        add or remove 500 cars\n"
    "  M               masks off and on (pixel tests and painting from the masks, or not)\n"
    "  D               save the picture as Swarm.bmp in the working directory\n"
    "  Escape          quit (as does closing the window)\n"
    "  --cars N        the cars at start: 0 to 100000, default 1000\n"
    "  --seed N        another repeatable swarm (N: decimal digits, 0 to 4294967295, default 1)\n"
    "  --size WxH      the window's width and height, each 64 to 4096, default 640x480\n";

struct Settings {
    int cars = swarm::kStartCars;
    unsigned seed = 1;
    int width = swarm::kWidth, height = swarm::kHeight;
};

bool ReadCars(const char* program, const char* text, void* to) {
    unsigned long long n;
    if (demo::ReadDecimal(text, swarm::kMostCars, &n)) {
        *static_cast<int*>(to) = static_cast<int>(n);
        return true;
    }
    std::fprintf(stderr, "%s: the number of cars must be decimal digits from 0 to %d, not \"%s\"\n",
                 program, swarm::kMostCars, text);
    return false;
}

// WxH, two numbers of decimal digits with an x between them.
bool ReadSize(const char* program, const char* text, void* to) {
    Settings* s = static_cast<Settings*>(to);
    const char* x = std::strchr(text, 'x');
    unsigned long long w = 0, h = 0;
    if (x) {
        const std::string width(text, x);
        if (demo::ReadDecimal(width.c_str(), swarm::kMostSide, &w) &&
            demo::ReadDecimal(x + 1, swarm::kMostSide, &h) && w >= swarm::kLeastSide &&
            h >= swarm::kLeastSide) {
            s->width = static_cast<int>(w);
            s->height = static_cast<int>(h);
            return true;
        }
    }
    std::fprintf(stderr,
                 "%s: the size must be WxH, each decimal digits from %d to %d, not \"%s\"\n",
                 program, swarm::kLeastSide, swarm::kMostSide, text);
    return false;
}

demo::Args ReadArgs(int argc, char** argv, Settings* s) {
    const demo::Option options[] = {{"--cars", ReadCars, &s->cars},
                                    {"--seed", demo::ReadSeed, &s->seed},
                                    {"--size", ReadSize, s}};
    return demo::ReadArgs(argc, argv, options, 3);
}

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    switch (ReadArgs(argc, argv, &s)) {
    case demo::Args::kHelp:
        std::printf(kUsage, argv[0]);
        std::printf("%s", kControls);
        return 0;
    case demo::Args::kBad: std::fprintf(stderr, kUsage, argv[0]); return 2;
    case demo::Args::kRun: break;
    }
    // The caption holds a dash beyond ASCII: X takes a UTF-8 title only under a UTF-8 locale.
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "");
    SDL_Surface* screen = demo::OpenWindow(argv[0], s.width, s.height);
    if (!screen) return 1;
    // After the video mode, which the sheets are converted to; before SDL_Quit, which would take
    // their surfaces with it. On the heap: in a browser the passes run after main has returned.
    Run* run = new Run{swarm::Swarm(s.seed, s.cars, false, s.width, s.height), screen};
    if (!run->game.Load()) {
        delete run;
        return demo::Problem();
    }
    demo::RunPasses(Pass, run, 1);
    delete run;
    SDL_Quit();
    return 0;
}
