// The swarm example's game: one group's pixel-exact Hits each pass, and shadows shared by
// thousands.
#include "swarm.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "passes.h"
#include "sheets.h"

namespace swarm {

namespace {

constexpr int kShadowOffset = 4;
constexpr Uint8 kShadowGrey = 20;
constexpr Uint32 kShadowAlpha = 110;
constexpr int kAnimationMs = 50;  // per step of a car's three-frame animation

double MsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

Swarm::Swarm(unsigned seed, int cars, bool ownShadows)
    : rng_(seed), start_cars_(cars), own_shadows_(ownShadows) {}

// The group goes first and leaves its cars as they were, then the cars, then the sprites that
// hold the sheets: sheets and the shared shadow are held by reference, so any order is safe.
Swarm::~Swarm() = default;

bool Swarm::Load() {
    red_ = std::make_unique<Vexlet>("Voiture2.bmp", kCarSize, kCarSize, kCarFrames);
    if (!demo::Loaded(*red_, "Voiture2.bmp")) return false;
    blue_ = std::make_unique<Vexlet>("Player.bmp", kCarSize, kCarSize, kCarFrames);
    if (!demo::Loaded(*blue_, "Player.bmp")) return false;
    ground_ = std::make_unique<Vexlet>("Ground.bmp", kWidth, kHeight, 1);
    if (!demo::Loaded(*ground_, "Ground.bmp")) return false;
    if (!demo::Holds(*red_, "Voiture2.bmp", kCarSize, kCarSize, kCarFrames) ||
        !demo::Holds(*blue_, "Player.bmp", kCarSize, kCarSize, kCarFrames) ||
        !demo::Holds(*ground_, "Ground.bmp", kWidth, kHeight, 0))
        return false;
    // Keys before masks and shadows, which are both taken from the keyed sheet.
    for (Vexlet* sheet : {red_.get(), blue_.get()}) {
        sheet->SetColorKey();
        sheet->InitShadow(kShadowOffset, kShadowOffset, kShadowGrey, kShadowAlpha);
    }
    SetMasks(true);
#ifdef __EMSCRIPTEN__
    ground_->BuildMask();  // Draw paints a sprite with a mask into the locked screen (Render)
#endif
    Add(start_cars_);
    SetCaption();
    return true;
}

bool Swarm::SetMasks(bool on) {
    if (on) {
        masked_ = red_->BuildMask() && blue_->BuildMask();
        return masked_;
    }
    red_->DropMask();
    blue_->DropMask();
    masked_ = false;
    return true;
}

void Swarm::Add(int n) {
    if (n < 0) {
        // A car destroyed leaves the group by itself.
        cars_.resize(cars_.size() - std::min(cars_.size(), static_cast<size_t>(-n)));
        return;
    }
    n = std::min(n, kMostCars - Cars());
    std::uniform_real_distribution<float> x(0, kWidth - kCarSize), y(0, kHeight - kCarSize);
    std::uniform_real_distribution<float> speed(40, 120);
    for (int i = 0; i < n; ++i) {
        auto c = std::make_unique<Racer>(red_.get());
        // One shadow for every car, held by reference, or one each for the figures.
        if (own_shadows_)
            c->InitShadow(kShadowOffset, kShadowOffset, kShadowGrey, kShadowAlpha);
        else
            c->ShareShadow(red_.get());
        c->SetPos(x(rng_), y(rng_));
        c->speed = speed(rng_);
        c->phaseShift = static_cast<int>(rng_() % 3);
        Aim(*c);
        group_.Add(c.get());
        cars_.push_back(std::move(c));
    }
}

// A new random point, and the heading toward it.
void Swarm::Aim(Racer& c) {
    c.SetObjective(static_cast<int>(rng_() % (kWidth - kCarSize)),
                   static_cast<int>(rng_() % (kHeight - kCarSize)));
    c.Orientation(c.F_Direction(), 8);
    c.heading = c.m_Frame;
}

bool Swarm::Frame(SDL_Surface* screen) {
    const Uint32 now = SDL_GetTicks();
    const double seconds = clock_.Seconds(now);
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e, screen);
    Update(now, seconds);
    Collide();
    Render(screen);
    SDL_Flip(screen);
    if (static_cast<Uint32>(now - caption_at_) >= kCaptionMs) {
        caption_at_ = now;
        SetCaption();
    }
    return !done_;
}

void Swarm::HandleEvent(const SDL_Event& e, SDL_Surface* screen) {
    if (e.type == SDL_QUIT) done_ = true;
    if (e.type != SDL_KEYDOWN) return;
    switch (e.key.keysym.sym) {
    case SDLK_ESCAPE: done_ = true; break;
    case SDLK_UP: Add(kCarsPerKey); break;
    case SDLK_DOWN: Add(-kCarsPerKey); break;
    case SDLK_d: Save(screen); break;
#ifndef __EMSCRIPTEN__
    // In a browser masks stay on: there every pixel test without them copies the canvas.
    case SDLK_m: SetMasks(!masked_); break;
#endif
    default: return;
    }
    SetCaption();
}

void Swarm::Update(Uint32 now, double seconds) {
    if (seconds <= 0) return;
    seconds = std::min(seconds, kLongestStep);
    const int step = static_cast<int>(now / kAnimationMs);
    for (const std::unique_ptr<Racer>& c : cars_) {
        c->m_VelR = static_cast<float>(c->speed * seconds);
        const float x = c->m_PosX, y = c->m_PosY;
        c->m_Frame = c->heading;
        c->Mvt(8);                                      // leaves the heading in m_Frame
        if (c->m_PosX == x && c->m_PosY == y) Aim(*c);  // there: Mvt no longer moves it
        c->heading = c->m_Frame;
        c->m_Frame = 3 * c->heading + (step + c->phaseShift) % 3;
    }
}

void Swarm::Collide() {
    const auto t0 = std::chrono::steady_clock::now();
    group_.Hits(pairs_, SDL_TRUE);
    for (const std::unique_ptr<Racer>& c : cars_) c->touching = false;
    for (const auto& [a, b] : pairs_) {
        static_cast<Racer*>(a)->touching = true;
        static_cast<Racer*>(b)->touching = true;
    }
    collide_ms_ = MsSince(t0);
}

void Swarm::Render(SDL_Surface* screen) {
    const auto t0 = std::chrono::steady_clock::now();
#ifdef __EMSCRIPTEN__
    // In a browser each SDL blit is a canvas drawImage: with the screen locked, the ground and
    // the cars are painted into its pixels, which the unlock puts on the canvas (docs/browser.md).
    SDL_LockSurface(screen);
#endif
    ground_->Draw(screen, 0, 0);
    for (const std::unique_ptr<Racer>& c : cars_) {
        if (!c->touching) {
            c->Draw(screen, 0, 0);
            continue;
        }
        // The same frame from the blue sheet, over the same shadow.
        blue_->m_PosX = c->m_PosX;
        blue_->m_PosY = c->m_PosY;
        blue_->m_Frame = c->m_Frame;
        blue_->Draw(screen, 0, 0);
    }
    draw_ms_ = MsSince(t0);
#ifdef __EMSCRIPTEN__
    // The browser's flip: the unlock puts the pixels on the canvas, as SDL_Flip puts a desktop's
    // in the window, and the drawing time counts neither.
    SDL_UnlockSurface(screen);
#endif
}

// D: the picture as "Swarm.bmp" (in a browser, a Swarm.png download).
void Swarm::Save(SDL_Surface* screen) {
    if (demo::SavePicture(screen, kShotFile) != 0)
        std::fprintf(stderr, "Problem: %s: %s\n", kShotFile, SDL_GetError());
}

void Swarm::SetCaption() const {
    char caption[160];
    std::snprintf(caption, sizeof caption,
                  "Swarm \xE2\x80\x94 %d cars, %zu pairs, %.1f ms drawing, %.1f ms collisions%s",
                  Cars(), pairs_.size(), draw_ms_, collide_ms_, masked_ ? "" : " (no masks)");
    SDL_WM_SetCaption(caption, "Swarm");
}

}  // namespace swarm
