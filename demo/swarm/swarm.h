// The swarm example's game: thousands of animated cars over a ground, each over its shadow,
// driving to random points. Every pass one VexletGroup::Hits finds each pair whose opaque pixels
// meet; a car in such a pair is drawn from a second sheet, blue instead of red, and turns away
// from the car it met, toward a new point. The program (main.cpp) owns the window; the tests and
// the benchmark drive a Swarm directly.
#ifndef VEXLET_SWARM_SWARM_H
#define VEXLET_SWARM_SWARM_H

#include <SDL.h>

#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "Vexlet.h"
#include "VexletGroup.h"
#include "pass_clock.h"

namespace swarm {

constexpr int kWidth = 640;  // the window's size unless --size gives another
constexpr int kHeight = 480;
constexpr int kLeastSide = 64;  // of a window that --size gives, and the most
constexpr int kMostSide = 4096;
// Half the chase's cars: at 32 x 32, a thousand of them would need more pixels than 640 x 480
// holds even if none touched another.
constexpr int kCarSize = 16;
constexpr int kCarFrames = 24;  // 8 headings of 3 animation steps
constexpr int kHeadings = 8;
constexpr int kMostCars = 100000;
constexpr int kStartCars = 1000;
// How far a car that met another drives away from it before it takes a random point again.
constexpr int kLeastFlight = 40, kMostFlight = 120;
constexpr const char* kRedSheet = "SwarmRed.bmp";
constexpr const char* kBlueSheet = "SwarmBlue.bmp";
constexpr const char* kGround = "Ground.bmp";
constexpr int kGroundWidth = 640;  // the chase's ground, laid side by side over a larger window
constexpr int kGroundHeight = 480;
constexpr int kCarsPerKey = 500;       // what Up adds and Down removes
constexpr Uint32 kCaptionMs = 250;     // how often the caption shows the last pass's figures
constexpr double kLongestStep = 0.05;  // seconds; a longer pause moves no further than this
constexpr const char* kShotFile = "Swarm.bmp";

class Swarm {
public:
    // cars at start in a field of width x height (the window's size); with ownShadows each car
    // builds a shadow of its own instead of sharing one (for the figures of what sharing saves).
    Swarm(unsigned seed, int cars, bool ownShadows = false, int width = kWidth,
          int height = kHeight);
    ~Swarm();
    Swarm(const Swarm&) = delete;
    Swarm& operator=(const Swarm&) = delete;

    // Loads "SwarmRed.bmp", "SwarmBlue.bmp" (the same frames, blue) and "Ground.bmp" from the
    // working directory, after the video mode is set, and makes the cars. On failure, false with
    // SDL's error naming the file.
    bool Load();

    // One pass at SDL_GetTicks(): events, moves, collisions, picture. False once the player has
    // asked to quit.
    bool Frame(SDL_Surface* screen);

    // What the pass does, for the tests and the benchmark.
    void HandleEvent(const SDL_Event& e, SDL_Surface* screen);
    void Update(Uint32 now, double seconds);
    // Finds this pass's pairs, marks the cars in them and turns each away from those it met.
    void Collide();
    void Render(SDL_Surface* screen);

    // Adds cars at random places (up to kMostCars in all), or removes the last ones (n < 0).
    // Each new car takes the first of a few random places where it touches no other.
    void Add(int n);
    // Masks on (BuildMask on both sheets) or off (DropMask): pixel tests and painting then read
    // the masks, or the pixels and SDL's blits.
    bool SetMasks(bool on);
    bool Masked() const { return masked_; }

    int Cars() const { return static_cast<int>(cars_.size()); }
    Vexlet& Car(int i) { return *cars_[i]; }
    bool Touching(int i) const { return cars_[i]->touching; }
    // The share of the cars drawn blue this pass; 0 without cars.
    double BlueShare() const;
    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<std::pair<Vexlet*, Vexlet*>>& Pairs() const { return pairs_; }
    double DrawMs() const { return draw_ms_; }
    double CollideMs() const { return collide_ms_; }
    bool Done() const { return done_; }

private:
    // A car and what the swarm keeps of it.
    struct Racer : Vexlet {
        using Vexlet::Vexlet;
        float speed = 0;  // pixels per second
        int heading = 0;  // 0 to 7, clockwise from straight up, the one nearest its direction
        int phaseShift = 0;
        bool touching = false;
        float awayX = 0, awayY = 0;  // this pass: from the cars it touches toward itself
    };
    void Aim(Racer& c);
    void AimAway(Racer& c);
    void Head(Racer& c) const;
    void DrawGround(SDL_Surface* screen);
    void SetCaption() const;
    void Save(SDL_Surface* screen);

    std::mt19937 rng_;
    int start_cars_;
    bool own_shadows_;
    int width_, height_;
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
