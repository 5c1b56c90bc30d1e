// The swarm example's game: one group's pixel-exact Hits each pass, and shadows shared by
// thousands.
#include "swarm.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "heading.h"
#include "picture.h"
#include "sheets.h"

namespace swarm {

namespace {

constexpr int kShadowOffset = 4;
constexpr Uint8 kShadowGrey = 20;
constexpr Uint32 kShadowAlpha = 110;
constexpr int kAnimationMs = 50;  // per step of a car's three-frame animation
constexpr int kPlaceTries = 8;    // random places a new car tries before it takes the last
constexpr double kPi = 3.14159265358979323846;

// Cars by the cell of the field their corner lies in, cells of a car's size: a car can touch only
// those of its own and the eight cells around it.
class Cells {
public:
    Cells(int width, int height)
        : columns_(width / kCarSize + 1),
          rows_(height / kCarSize + 1),
          cars_(static_cast<size_t>(columns_) * rows_) {}
    template <typename Car>
    void Add(Car* c) {
        cars_[Index(c->m_PosX, c->m_PosY)].push_back(c);
    }
    // The cars whose corner lies within a car's size of (x, y) on both axes, and a few more.
    template <typename Car>
    void Near(float x, float y, std::vector<Car*>* out) const {
        out->clear();
        const int cx = Column(x), cy = Row(y);
        for (int row = std::max(cy - 1, 0); row <= std::min(cy + 1, rows_ - 1); ++row)
            for (int col = std::max(cx - 1, 0); col <= std::min(cx + 1, columns_ - 1); ++col)
                for (Vexlet* v : cars_[static_cast<size_t>(row) * columns_ + col])
                    out->push_back(static_cast<Car*>(v));
    }

private:
    int Column(float x) const {
        return std::clamp(static_cast<int>(x) / kCarSize, 0, columns_ - 1);
    }
    int Row(float y) const { return std::clamp(static_cast<int>(y) / kCarSize, 0, rows_ - 1); }
    size_t Index(float x, float y) const {
        return static_cast<size_t>(Row(y)) * columns_ + Column(x);
    }
    int columns_, rows_;
    std::vector<std::vector<Vexlet*>> cars_;
};

double MsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

Swarm::Swarm(unsigned seed, int cars, bool ownShadows, int width, int height)
    : rng_(seed), start_cars_(cars), own_shadows_(ownShadows), width_(width), height_(height) {}

// The group goes first and leaves its cars as they were, then the cars, then the sprites that
// hold the sheets: sheets and the shared shadow are held by reference, so any order is safe.
Swarm::~Swarm() = default;

bool Swarm::Load() {
    red_ = std::make_unique<Vexlet>(kRedSheet, kCarSize, kCarSize, kCarFrames);
    if (!demo::Loaded(*red_, kRedSheet)) return false;
    blue_ = std::make_unique<Vexlet>(kBlueSheet, kCarSize, kCarSize, kCarFrames);
    if (!demo::Loaded(*blue_, kBlueSheet)) return false;
    ground_ = std::make_unique<Vexlet>(kGround, kGroundWidth, kGroundHeight, 1);
    if (!demo::Loaded(*ground_, kGround)) return false;
    if (!demo::Holds(*red_, kRedSheet, kCarSize, kCarSize, kCarFrames) ||
        !demo::Holds(*blue_, kBlueSheet, kCarSize, kCarSize, kCarFrames) ||
        !demo::Holds(*ground_, kGround, kGroundWidth, kGroundHeight, 0))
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
    Cells cells(width_, height_);
    for (const std::unique_ptr<Racer>& c : cars_) cells.Add(c.get());
    std::uniform_real_distribution<float> x(0, static_cast<float>(width_ - kCarSize)),
        y(0, static_cast<float>(height_ - kCarSize));
    std::uniform_real_distribution<float> speed(40, 120);
    std::vector<Racer*> near;
    for (int i = 0; i < n; ++i) {
        auto c = std::make_unique<Racer>(red_.get());
        // One shadow for every car, held by reference, or one each for the figures.
        if (own_shadows_)
            c->InitShadow(kShadowOffset, kShadowOffset, kShadowGrey, kShadowAlpha);
        else
            c->ShareShadow(red_.get());
        c->speed = speed(rng_);
        c->phaseShift = static_cast<int>(rng_() % 3);
        // The first of a few random places where it touches no car already there, or the last;
        // once the cars' frames would cover the field, the first place, as few are clear.
        const bool crowded = static_cast<long long>(Cars() + 1) * kCarSize * kCarSize >
                             static_cast<long long>(width_) * height_;
        for (int t = 0; t < (crowded ? 1 : kPlaceTries); ++t) {
            c->SetPos(x(rng_), y(rng_));
            Aim(*c);
            c->m_Frame = 3 * c->heading + c->phaseShift;
            if (crowded) break;
            cells.Near(c->m_PosX, c->m_PosY, &near);
            if (std::none_of(near.begin(), near.end(),
                             [&](Racer* o) { return c->SpriteHitPixel(o); }))
                break;
        }
        cells.Add(c.get());
        group_.Add(c.get());
        cars_.push_back(std::move(c));
    }
}

// A new random point, and the heading toward it.
void Swarm::Aim(Racer& c) {
    c.SetObjective(static_cast<int>(rng_() % static_cast<unsigned>(width_ - kCarSize)),
                   static_cast<int>(rng_() % static_cast<unsigned>(height_ - kCarSize)));
    c.F_Direction();
    Head(c);
}

// A point away from the cars it touches, as far as the field lets it go that way; the next
// Update turns the car toward it.
void Swarm::AimAway(Racer& c) {
    double dx = c.awayX, dy = c.awayY;
    const double length = std::hypot(dx, dy);
    if (length == 0) {
        // Exactly on top of the other: any way out.
        const double a = static_cast<double>(rng_() % 360) * kPi / 180;
        dx = std::cos(a);
        dy = std::sin(a);
    } else {
        dx /= length;
        dy /= length;
    }
    const double flight = kLeastFlight + rng_() % (kMostFlight - kLeastFlight + 1);
    const int x = static_cast<int>(std::lround(c.m_PosX + dx * flight));
    const int y = static_cast<int>(std::lround(c.m_PosY + dy * flight));
    c.SetObjective(std::clamp(x, 0, width_ - kCarSize), std::clamp(y, 0, height_ - kCarSize));
}

// The heading nearest the car's direction, which Mvt or F_Direction left in m_Angle.
void Swarm::Head(Racer& c) const { c.heading = demo::NearestHeading(c, kHeadings); }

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
        c->Mvt(kHeadings);  // a step toward the objective, and m_Angle its direction
        // Not moved: within a step of the objective (m_VelR is never 0 here).
        if (c->m_PosX == x && c->m_PosY == y)
            Aim(*c);
        else
            Head(*c);
        c->m_Frame = 3 * c->heading + (step + c->phaseShift) % 3;
    }
}

void Swarm::Collide() {
    const auto t0 = std::chrono::steady_clock::now();
    group_.Hits(pairs_, SDL_TRUE);
    for (const std::unique_ptr<Racer>& c : cars_) {
        c->touching = false;
        c->awayX = c->awayY = 0;
    }
    for (const auto& [a, b] : pairs_) {
        Racer* ra = static_cast<Racer*>(a);
        Racer* rb = static_cast<Racer*>(b);
        ra->touching = rb->touching = true;
        const float dx = ra->m_PosX - rb->m_PosX, dy = ra->m_PosY - rb->m_PosY;
        ra->awayX += dx;
        ra->awayY += dy;
        rb->awayX -= dx;
        rb->awayY -= dy;
    }
    collide_ms_ = MsSince(t0);
    // A car that met others drives off the way that leads from them; it is drawn blue in the
    // frame that touched.
    for (const std::unique_ptr<Racer>& c : cars_)
        if (c->touching) AimAway(*c);
}

double Swarm::BlueShare() const {
    if (cars_.empty()) return 0;
    const auto blue = std::count_if(cars_.begin(), cars_.end(),
                                    [](const std::unique_ptr<Racer>& c) { return c->touching; });
    return static_cast<double>(blue) / static_cast<double>(cars_.size());
}

// The ground's picture side by side, as often as the window needs.
void Swarm::DrawGround(SDL_Surface* screen) {
    for (int y = 0; y < height_; y += kGroundHeight)
        for (int x = 0; x < width_; x += kGroundWidth) {
            ground_->SetPos(static_cast<float>(x), static_cast<float>(y));
            ground_->Draw(screen, 0, 0);
        }
}

void Swarm::Render(SDL_Surface* screen) {
    const auto t0 = std::chrono::steady_clock::now();
#ifdef __EMSCRIPTEN__
    // In a browser each SDL blit is a canvas drawImage: with the screen locked, the ground and
    // the cars are painted into its pixels, which the unlock puts on the canvas (docs/browser.md).
    SDL_LockSurface(screen);
#endif
    DrawGround(screen);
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
                  "Swarm \xE2\x80\x94 %d cars, %zu pairs, %.3f ms drawing, %.3f ms collisions%s",
                  Cars(), pairs_.size(), draw_ms_, collide_ms_, masked_ ? "" : " (no masks)");
    SDL_WM_SetCaption(caption, "Swarm");
}

}  // namespace swarm
