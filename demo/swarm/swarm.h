// The swarm example's game: thousands of animated cars over a ground, each over its shadow,
// driving to random points. Every pass one VexletGroup::Hits finds each pair whose opaque pixels
// meet, and a car in such a pair is drawn from a second sheet, blue instead of red. The program
// (main.cpp) owns the window; the tests and the benchmark drive a Swarm directly.
#ifndef VEXLET_SWARM_SWARM_H
#define VEXLET_SWARM_SWARM_H

#include <SDL.h>

#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "Vexlet.h"
#include "VexletGroup.h"
#include "passes.h"

namespace swarm {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kCarSize = 32;
constexpr int kCarFrames = 24;  // 8 headings of 3 animation steps
constexpr int kMostCars = 100000;
constexpr int kStartCars = 2000;
constexpr int kCarsPerKey = 500;       // what Up adds and Down removes
constexpr Uint32 kCaptionMs = 250;     // how often the caption shows the last pass's figures
constexpr double kLongestStep = 0.05;  // seconds; a longer pause moves no further than this
constexpr const char* kShotFile = "Swarm.bmp";

class Swarm {
public:
    // cars at start; with ownShadows each car builds a shadow of its own instead of sharing one
    // (for the figures of what sharing saves).
    Swarm(unsigned seed, int cars, bool ownShadows = false);
    ~Swarm();
    Swarm(const Swarm&) = delete;
    Swarm& operator=(const Swarm&) = delete;

    // Loads "Voiture2.bmp" (red), "Player.bmp" (the same frames, blue) and "Ground.bmp" from the
    // working directory, after the video mode is set, and makes the cars. On failure, false with
    // SDL's error naming the file.
    bool Load();

    // One pass at SDL_GetTicks(): events, moves, collisions, picture. False once the player has
    // asked to quit.
    bool Frame(SDL_Surface* screen);

    // What the pass does, for the tests and the benchmark.
    void HandleEvent(const SDL_Event& e, SDL_Surface* screen);
    void Update(Uint32 now, double seconds);
    void Collide();  // finds this pass's pairs and marks the cars in them
    void Render(SDL_Surface* screen);

    // Adds cars at random places (up to kMostCars in all), or removes the last ones (n < 0).
    void Add(int n);
    // Masks on (BuildMask on both sheets) or off (DropMask): pixel tests and painting then read
    // the masks, or the pixels and SDL's blits.
    bool SetMasks(bool on);
    bool Masked() const { return masked_; }

    int Cars() const { return static_cast<int>(cars_.size()); }
    Vexlet& Car(int i) { return *cars_[i]; }
    bool Touching(int i) const { return cars_[i]->touching; }
    const std::vector<std::pair<Vexlet*, Vexlet*>>& Pairs() const { return pairs_; }
    double DrawMs() const { return draw_ms_; }
    double CollideMs() const { return collide_ms_; }
    bool Done() const { return done_; }

private:
    // A car and what the swarm keeps of it.
    struct Racer : Vexlet {
        using Vexlet::Vexlet;
        float speed = 0;  // pixels per second
        int heading = 0;  // 0 to 7, clockwise from straight up
        int phaseShift = 0;
        bool touching = false;
    };
    void Aim(Racer& c);
    void SetCaption() const;
    void Save(SDL_Surface* screen);

    std::mt19937 rng_;
    int start_cars_;
    bool own_shadows_;
    std::unique_ptr<Vexlet> red_;   // holds the car sheet, its mask and the shadow the cars share
    std::unique_ptr<Vexlet> blue_;  // draws a touching car from the blue sheet
    std::unique_ptr<Vexlet> ground_;
    std::vector<std::unique_ptr<Racer>> cars_;
    VexletGroup group_;
    std::vector<std::pair<Vexlet*, Vexlet*>> pairs_;
    bool masked_ = true;
    double draw_ms_ = 0, collide_ms_ = 0;
    Uint32 caption_at_ = 0;
    demo::PassClock clock_;
    bool done_ = false;
};

}  // namespace swarm

#endif
