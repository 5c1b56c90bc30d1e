// The swarm example: thousands of cars over their shadows, driving to random points; every pass
// finds each pair of cars whose pixels meet, and draws those cars blue. Up and Down add or remove
// 500 cars, M switches the masks off and on, D saves the picture as "Swarm.bmp", Escape or
// closing the window quits. The caption gives the cars, the pairs and the last pass's times.
// Usage: vexlet_swarm [--cars N] [--seed N] | --help
#include <SDL.h>

#include <clocale>
#include <cstdio>
#include <cstring>

#include "arguments.h"
#include "passes.h"
#include "swarm.h"

namespace {

struct Run {
    swarm::Swarm game;
    SDL_Surface* screen;
};

bool Pass(void* state) {
    Run* run = static_cast<Run*>(state);
    return run->game.Frame(run->screen);
}

const char kUsage[] = "usage: %s [--cars N] [--seed N]\n";
const char kControls[] =
    "Cars drive to random points over their shadows; those whose pixels touch another's are "
    "drawn blue.\n"
    "  Up, Down        add or remove 500 cars\n"
    "  M               masks off and on (pixel tests and painting from the masks, or not)\n"
    "  D               save the picture as Swarm.bmp in the working directory\n"
    "  Escape          quit (as does closing the window)\n"
    "  --cars N        the cars at start: 0 to 100000, default 2000\n"
    "  --seed N        another repeatable swarm (N: decimal digits, 0 to 4294967295, default 1)\n";

enum class Args { kRun, kHelp, kBad };

// What is wrong with the arguments goes to stderr before the usage.
Args ReadArgs(int argc, char** argv, int* cars, unsigned* seed) {
    *cars = swarm::kStartCars;
    *seed = 1;
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")))
        return Args::kHelp;
    bool haveCars = false, haveSeed = false;
    for (int i = 1; i < argc; i += 2) {
        const bool isCars = !std::strcmp(argv[i], "--cars"),
                   isSeed = !std::strcmp(argv[i], "--seed");
        if ((!isCars && !isSeed) || i + 1 >= argc || (isCars && haveCars) || (isSeed && haveSeed))
            return Args::kBad;
        if (isSeed) {
            haveSeed = true;
            if (!demo::ReadSeed(argv[0], argv[i + 1], seed)) return Args::kBad;
            continue;
        }
        haveCars = true;
        unsigned long long n;
        if (!demo::ReadDecimal(argv[i + 1], swarm::kMostCars, &n)) {
            std::fprintf(stderr,
                         "%s: the number of cars must be decimal digits from 0 to %d, not \"%s\"\n",
                         argv[0], swarm::kMostCars, argv[i + 1]);
            return Args::kBad;
        }
        *cars = static_cast<int>(n);
    }
    return Args::kRun;
}

}  // namespace

int main(int argc, char** argv) {
    int cars;
    unsigned seed;
    switch (ReadArgs(argc, argv, &cars, &seed)) {
    case Args::kHelp:
        std::printf(kUsage, argv[0]);
        std::printf("%s", kControls);
        return 0;
    case Args::kBad: std::fprintf(stderr, kUsage, argv[0]); return 2;
    case Args::kRun: break;
    }
    // The caption holds a dash beyond ASCII: X takes a UTF-8 title only under a UTF-8 locale.
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "");
    if (SDL_Init(SDL_INIT_VIDEO) < 0) return demo::Problem();
    SDL_Surface* screen =
        SDL_SetVideoMode(swarm::kWidth, swarm::kHeight, 16, SDL_HWSURFACE | SDL_DOUBLEBUF);
    if (!screen) return demo::Problem();
    // After the video mode, which the sheets are converted to; before SDL_Quit, which would take
    // their surfaces with it. On the heap: in a browser the passes run after main has returned.
    Run* run = new Run{swarm::Swarm(seed, cars), screen};
    if (!run->game.Load()) {
        delete run;
        return demo::Problem();
    }
    demo::RunPasses(Pass, run, 1);
    delete run;
    SDL_Quit();
    return 0;
}
