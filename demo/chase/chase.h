// The chase example's game: the player's car drives to where the mouse clicks, four computer cars
// drive round the road loop, five obstacles stand still, and every car slides along whatever its
// pixels would meet, never into it. The program (main.cpp) owns the window; the tests drive a Chase
// directly.
#ifndef VEXLET_CHASE_CHASE_H
#define VEXLET_CHASE_CHASE_H

#include <SDL.h>

#include <memory>
#include <random>
#include <vector>

#include "Vexlet.h"
#include "layout.h"
#include "pass_clock.h"

namespace chase {

constexpr float kPlayerSpeed = 150.0f;  // pixels per second
constexpr float kComputerSpeed = 100.0f;
constexpr Uint32 kSparkMs = 250;       // how long a spark stays where two sprites touched
constexpr double kLongestStep = 0.05;  // seconds; a longer pause moves no further than this
constexpr int kCarFrames = 24;         // of a car sheet: 8 headings of 3 animation steps
constexpr const char* kShotFile = "Chase.bmp";
constexpr Uint32 kNoticeMs = 3000;    // how long the caption says that the picture was not saved
constexpr float kLeastSlide = 0.25f;  // of a step: the shortest part of it that a car slides by
constexpr int kTouchReach = 2;        // pixels: how near the player's car stays to what it touches

class Chase {
public:
    explicit Chase(unsigned seed);
    ~Chase();
    Chase(const Chase&) = delete;
    Chase& operator=(const Chase&) = delete;

    // Loads "Player.bmp", "Voiture2.bmp", "Obstacles.bmp" and "Ground.bmp" from the working
    // directory, after the video mode is set. On failure, false with SDL's error naming the file:
    // one that cannot be read, or that is too small for what the game draws from it.
    bool Load();

    // One pass of the game loop at SDL_GetTicks(): events, moves, collisions, picture. False once
    // the player has asked to quit.
    bool Frame(SDL_Surface* screen);

    // What the pass reads and changes, for the tests.
    void HandleEvent(const SDL_Event& e, SDL_Surface* screen);
    void Update(Uint32 now, double seconds);
    void Render(SDL_Surface* screen) const;

    Vexlet& Player() { return *player_; }
    Vexlet& Computer(int i) { return *computers_[i]; }
    Vexlet& ObstacleSprite(int i) { return *obstacles_[i]; }
    int Heading() const { return player_heading_; }
    bool Moving() const { return player_moving_; }
    int Hits() const { return hits_; }
    struct Spark {
        POINT at;      // where two sprites touched
        Uint32 until;  // the tick at which it goes
        int reach;     // half its length, in pixels: 2 to 6, larger as the overlap was
    };
    const std::vector<Spark>& Sparks() const { return sparks_; }
    bool Done() const { return done_; }

private:
    struct Driver {
        int target = 0;  // index into kRing
        int step = 1;    // +1 or -1 round the loop
        int heading = 0;
    };
    void SetCaption() const;
    void Save(SDL_Surface* screen);
    void AimPlayer(int x, int y);
    enum class Moved { kArrived, kBlocked, kMoved };
    Moved Step(Vexlet& car, int& heading, float stepLength, int phase, Uint32 now,
               std::vector<Vexlet*>& met);
    bool Slide(Vexlet& car, float x, float y, float dx, float dy, float stepLength) const;
    void MovePlayer(Uint32 now, float stepLength, int phase);
    void MoveComputer(int i, Uint32 now, float stepLength, int phase);
    void NextWaypoint(int i, bool turnBack);
    // The sprites whose pixels mover's meet.
    std::vector<Vexlet*> Contacts(Vexlet* mover) const;
    // A spark where mover meets each of them.
    void AddSparks(Vexlet* mover, const std::vector<Vexlet*>& met, Uint32 now);
    void CountPlayerContacts(const std::vector<Vexlet*>& met);
    bool InReach(Vexlet* other);

    std::mt19937 rng_;
    std::unique_ptr<Vexlet> player_;
    std::vector<std::unique_ptr<Vexlet>> computers_;
    std::vector<std::unique_ptr<Vexlet>> obstacles_;
    std::vector<Vexlet*> all_;  // every sprite, in drawing order
    std::unique_ptr<Vexlet> ground_;
    Driver ai_[kComputerCars];
    int player_heading_ = 0;
    bool player_moving_ = false;
    std::vector<Vexlet*> touching_;  // what the player's contacts that last are with
    std::vector<Vexlet*> touched_now_;
    int hits_ = 0;
    std::vector<Spark> sparks_;
    bool unsaved_ = false;  // the caption says that D could not save the picture
    Uint32 unsaved_until_ = 0;
    demo::PassClock clock_;
    bool done_ = false;
};

}  // namespace chase

#endif
