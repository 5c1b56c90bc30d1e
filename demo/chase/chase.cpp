// The chase example's game: steering with SetObjective and Mvt, pixel collisions with masks.
#include "chase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "heading.h"
#include "picture.h"
#include "sheets.h"

namespace chase {

namespace {

constexpr int kShadowOffset = 4;  // the cars' shadows; the obstacles, lower, cast shorter ones
constexpr Uint8 kShadowGrey = 20;
constexpr Uint32 kShadowAlpha = 110;

}  // namespace

Chase::Chase(unsigned seed) : rng_(seed) {}

Chase::~Chase() = default;

bool Chase::Load() {
    using demo::Holds;
    using demo::Loaded;
    // The player's car is blue, the computer cars red: one sheet each.
    player_ = std::make_unique<Vexlet>("Player.bmp", kCarSize, kCarSize, kCarFrames);
    if (!Loaded(*player_, "Player.bmp")) return false;
    auto firstCar = std::make_unique<Vexlet>("Voiture2.bmp", kCarSize, kCarSize, kCarFrames);
    if (!Loaded(*firstCar, "Voiture2.bmp")) return false;
    auto firstObstacle =
        std::make_unique<Vexlet>("Obstacles.bmp", kObstacleSize, kObstacleSize, kObstacleFrames);
    if (!Loaded(*firstObstacle, "Obstacles.bmp")) return false;
    // The ground is a sprite too, of one frame: it is loaded, checked and converted the same way.
    ground_ = std::make_unique<Vexlet>("Ground.bmp", kWidth, kHeight, 1);
    if (!Loaded(*ground_, "Ground.bmp")) return false;
    int obstacleFrames = 0;
    for (const Obstacle& o : kObstacles) obstacleFrames = std::max(obstacleFrames, o.frame + 1);
    if (!Holds(*player_, "Player.bmp", kCarSize, kCarSize, kCarFrames) ||
        !Holds(*firstCar, "Voiture2.bmp", kCarSize, kCarSize, kCarFrames) ||
        !Holds(*firstObstacle, "Obstacles.bmp", kObstacleSize, kObstacleSize, obstacleFrames) ||
        !Holds(*ground_, "Ground.bmp", kWidth, kHeight, 0))
        return false;

    // Keys first: the shadows and the masks are both taken from the keyed sheet, and the masks
    // are built once, for every sprite that shares the sheet.
    for (Vexlet* sprite : {player_.get(), firstCar.get(), firstObstacle.get()}) {
        sprite->SetColorKey();
        sprite->BuildMask();
    }

    for (int i = 0; i < kObstacleCount; ++i) {
        std::unique_ptr<Vexlet> o =
            i == 0 ? std::move(firstObstacle) : std::make_unique<Vexlet>(obstacles_[0].get());
        o->SetPos(static_cast<float>(kObstacles[i].x), static_cast<float>(kObstacles[i].y));
        o->m_Frame = kObstacles[i].frame;
        o->InitShadow(3, 3, kShadowGrey, kShadowAlpha);
        all_.push_back(o.get());
        obstacles_.push_back(std::move(o));
    }
    for (int i = 0; i < kComputerCars; ++i) {
        auto c = i == 0 ? std::move(firstCar) : std::make_unique<Vexlet>(computers_[0].get());
        const Spot start = kRing[kCarStarts[i]];
        c->SetPos(static_cast<float>(start.x - kCarSize / 2),
                  static_cast<float>(start.y - kCarSize / 2));
        c->m_Delay = 50;
        c->InitShadow(kShadowOffset, kShadowOffset, kShadowGrey, kShadowAlpha);
        ai_[i].target = kCarStarts[i];
        ai_[i].step = rng_() % 2 ? 1 : -1;
        all_.push_back(c.get());
        computers_.push_back(std::move(c));
        NextWaypoint(i, false);
    }
    player_->SetPos(static_cast<float>(kPlayerStart.x), static_cast<float>(kPlayerStart.y));
    player_->SetObjective(kPlayerStart.x, kPlayerStart.y);
    player_->m_Delay = 50;
    player_->InitShadow(kShadowOffset, kShadowOffset, kShadowGrey, kShadowAlpha);
    all_.push_back(player_.get());
    SetCaption();
    return true;
}

bool Chase::Frame(SDL_Surface* screen) {
    const Uint32 now = SDL_GetTicks();
    const double seconds = clock_.Seconds(now);
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e, screen);
    Update(now, seconds);
    Render(screen);
    SDL_Flip(screen);
    return !done_;
}

void Chase::HandleEvent(const SDL_Event& e, SDL_Surface* screen) {
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) AimPlayer(e.button.x, e.button.y);
        break;
    case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_ESCAPE) done_ = true;
        if (e.key.keysym.sym == SDLK_d) Save(screen);
        break;
    case SDL_QUIT: done_ = true; break;
    default: break;
    }
}

// D: the picture as "Chase.bmp"; where it cannot be written, the game says so and goes on.
void Chase::Save(SDL_Surface* screen) {
    if (demo::SavePicture(screen, kShotFile) == 0) return;
    std::fprintf(stderr, "Problem: %s: %s\n", kShotFile, SDL_GetError());
    unsaved_until_ = SDL_GetTicks() + kNoticeMs;
    unsaved_ = true;
    SetCaption();
}

// The car's centre goes where the click was, as near as the window lets its frame and shadow be.
void Chase::AimPlayer(int x, int y) {
    const int maxX = kWidth - kCarSize - kShadowOffset, maxY = kHeight - kCarSize - kShadowOffset;
    player_->SetObjective(std::clamp(x - kCarSize / 2, 0, maxX),
                          std::clamp(y - kCarSize / 2, 0, maxY));
    player_moving_ = true;
}

void Chase::Update(Uint32 now, double seconds) {
    sparks_.erase(
        std::remove_if(sparks_.begin(), sparks_.end(),
                       [now](const Spark& s) { return static_cast<Sint32>(now - s.until) >= 0; }),
        sparks_.end());
    if (unsaved_ && static_cast<Sint32>(now - unsaved_until_) >= 0) {
        unsaved_ = false;
        SetCaption();
    }
    if (seconds <= 0) return;  // no time has passed: nothing moves, and nothing counts as stopped
    seconds = std::min(seconds, kLongestStep);
    const int phase = static_cast<int>(now / static_cast<Uint32>(player_->m_Delay) % 3);
    touched_now_.clear();
    MovePlayer(now, static_cast<float>(kPlayerSpeed * seconds), phase);
    for (int i = 0; i < kComputerCars; ++i)
        MoveComputer(i, now, static_cast<float>(kComputerSpeed * seconds), phase);
    CountPlayerContacts(touched_now_);
}

// One Mvt step toward the objective, then the frame it shows there: three times the heading
// nearest the step's direction (0 to 7) plus the animation's step. Where the whole
// step would touch something (met: what it pressed on), the car slides; a position or a new frame
// that would make it touch anything is never taken, so sprites never overlap.
Chase::Moved Chase::Step(Vexlet& car, int& heading, float stepLength, int phase, Uint32 now,
                         std::vector<Vexlet*>& met) {
    const float x = car.m_PosX, y = car.m_PosY;
    const int frame = car.m_Frame;
    car.m_VelR = stepLength;
    car.Mvt(8);
    car.m_Frame = frame;
    const float dx = car.m_PosX - x, dy = car.m_PosY - y;
    // On its objective: Mvt no longer moves it (stepLength is never 0 here).
    if (dx == 0 && dy == 0) return Moved::kArrived;
    // The move first, in the frame the car shows: a step away from what it stands beside is
    // tested with the silhouette that stood clear of it. The car is drawn in the heading nearest
    // the step's direction, which Mvt left in m_Angle.
    const int turned = demo::NearestHeading(car, 8);
    met = Contacts(&car);
    if (!met.empty()) {
        AddSparks(&car, met, now);
        if (!Slide(car, x, y, dx, dy, stepLength)) return Moved::kBlocked;
    }
    // Then its new look, the frame of its heading and of the animation's step, where that touches
    // nothing; otherwise it keeps the frame it had (turned round beside an obstacle, its exhaust
    // puff would reach it) and turns once it is clear.
    car.m_Frame = 3 * turned + phase;
    if (car.m_Frame == frame || Contacts(&car).empty())  // the same frame stood clear already
        heading = turned;
    else
        car.m_Frame = frame;
    return Moved::kMoved;
}

// The step's two parts apart, the longer first: the first that touches nothing is taken, so that
// the car runs along what it met and drives off when sent away from it. A part shorter than
// kLeastSlide of the step is not tried: the car presses all but head-on, and stops there instead
// of creeping on by ever smaller fractions of a pixel.
bool Chase::Slide(Vexlet& car, float x, float y, float dx, float dy, float stepLength) const {
    const bool xFirst = std::fabs(dx) >= std::fabs(dy);
    for (const bool alongX : {xFirst, !xFirst}) {
        const float part = alongX ? dx : dy;
        if (std::fabs(part) < kLeastSlide * stepLength) continue;
        car.SetPos(alongX ? x + part : x, alongX ? y : y + part);
        if (Contacts(&car).empty()) return true;
    }
    car.SetPos(x, y);
    return false;
}

void Chase::MovePlayer(Uint32 now, float stepLength, int phase) {
    if (!player_moving_) return;
    std::vector<Vexlet*> met;
    // It stops on its objective, and where neither the step nor a slide can be taken.
    player_moving_ = Step(*player_, player_heading_, stepLength, phase, now, met) == Moved::kMoved;
    touched_now_.insert(touched_now_.end(), met.begin(), met.end());
}

void Chase::MoveComputer(int i, Uint32 now, float stepLength, int phase) {
    std::vector<Vexlet*> met;
    const Moved moved = Step(*computers_[i], ai_[i].heading, stepLength, phase, now, met);
    if (moved == Moved::kArrived)
        NextWaypoint(i, rng_() % 8 == 0);  // now and then it turns back at a waypoint
    else if (moved == Moved::kBlocked)
        NextWaypoint(i, true);  // it turns back the way it came
    if (std::find(met.begin(), met.end(), player_.get()) != met.end())
        touched_now_.push_back(computers_[i].get());
}

void Chase::NextWaypoint(int i, bool turnBack) {
    if (turnBack) ai_[i].step = -ai_[i].step;
    ai_[i].target = (ai_[i].target + ai_[i].step + kRingSize) % kRingSize;
    // A few pixels either way, so that no two laps are the same.
    const int dx = static_cast<int>(rng_() % 13) - 6, dy = static_cast<int>(rng_() % 13) - 6;
    const Spot p = kRing[ai_[i].target];
    computers_[i]->SetObjective(p.x - kCarSize / 2 + dx, p.y - kCarSize / 2 + dy);
}

std::vector<Vexlet*> Chase::Contacts(Vexlet* mover) const {
    std::vector<Vexlet*> met;
    // SpriteHitPixel rejects the pairs whose rectangles are apart by itself, first.
    for (Vexlet* other : all_)
        if (other != mover && mover->SpriteHitPixel(other)) met.push_back(other);
    return met;
}

void Chase::AddSparks(Vexlet* mover, const std::vector<Vexlet*>& met, Uint32 now) {
    for (Vexlet* other : met) {
        POINT at;
        if (!mover->SpriteHitPoint(other, &at)) continue;
        // The harder the knock (the more pixels the step made overlap), the larger the spark.
        const long area = mover->SpriteHitArea(other);
        sparks_.push_back({at, now + kSparkMs, static_cast<int>(2 + std::min(area, 40L) / 10)});
    }
}

// A contact counts once: it lasts while the player's car presses on the other sprite, pass after
// pass, and while the two stay within kTouchReach pixels of each other. Sliding along a wall or
// round a barrel (which gives passes of pressing and passes of free steps), or pressing on click
// after click, is one hit; a car that drives off and comes back makes a new one.
void Chase::CountPlayerContacts(const std::vector<Vexlet*>& met) {
    const auto pressed = [&](const Vexlet* s) {
        return std::find(met.begin(), met.end(), s) != met.end();
    };
    touching_.erase(std::remove_if(touching_.begin(), touching_.end(),
                                   [&](Vexlet* s) { return !pressed(s) && !InReach(s); }),
                    touching_.end());
    const int before = hits_;
    for (Vexlet* s : met) {
        if (std::find(touching_.begin(), touching_.end(), s) != touching_.end()) continue;
        ++hits_;
        touching_.push_back(s);
    }
    if (hits_ != before) SetCaption();
}

// Whether the player's car, moved kTouchReach pixels along either axis, touches the sprite.
bool Chase::InReach(Vexlet* other) {
    Vexlet& p = *player_;
    const float x = p.m_PosX, y = p.m_PosY, r = static_cast<float>(kTouchReach);
    bool near = false;
    for (const auto& [dx, dy] : {std::pair{r, 0.0f}, {-r, 0.0f}, {0.0f, r}, {0.0f, -r}}) {
        p.SetPos(x + dx, y + dy);
        if (p.SpriteHitPixel(other)) {
            near = true;
            break;
        }
    }
    p.SetPos(x, y);
    return near;
}

void Chase::SetCaption() const {
    char caption[96] = "Chase";
    const char* dash = " \xE2\x80\x94 ";
    if (hits_ > 0) std::snprintf(caption, sizeof caption, "Chase%shits: %d", dash, hits_);
    if (unsaved_) {
        const size_t n = std::strlen(caption);
        std::snprintf(caption + n, sizeof caption - n, "%scould not save %s", dash, kShotFile);
    }
    SDL_WM_SetCaption(caption, "Chase");
}

void Chase::Render(SDL_Surface* screen) const {
    ground_->Draw(screen, 0, 0);
    for (Vexlet* s : all_) s->Draw(screen, 0, 0);
    const Uint32 yellow = SDL_MapRGB(screen->format, 255, 230, 60);
    const Uint32 white = SDL_MapRGB(screen->format, 255, 255, 255);
    for (const Spark& s : sparks_) {
        const Sint16 x = static_cast<Sint16>(s.at.x), y = static_cast<Sint16>(s.at.y);
        const Uint16 length = static_cast<Uint16>(2 * s.reach + 1);
        SDL_Rect across{static_cast<Sint16>(x - s.reach), static_cast<Sint16>(y - 1), length, 3};
        SDL_Rect down{static_cast<Sint16>(x - 1), static_cast<Sint16>(y - s.reach), 3, length};
        SDL_Rect centre{x, y, 1, 1};
        SDL_FillRect(screen, &across, yellow);
        SDL_FillRect(screen, &down, yellow);
        SDL_FillRect(screen, &centre, white);
    }
}

}  // namespace chase
