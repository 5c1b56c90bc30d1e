// libFuzzer target: two sprites of random sheets, depths, keys, frame sizes, frames and positions
// (negative, fractional, huge, not numbers), through SpriteHit and SpriteHitPixel, checked against
// a brute-force look at every pixel of the overlap; then Orientation and Mvt, checked for frames
// in range.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Vexlet.h"
#include "fuzz_input.h"
#include "surfaces.h"

namespace {

using fuzzing::Input;

// The key goes straight into the format as a raw 32-bit value, so at 8, 15 or 16 bits it can have
// bits set that no pixel can hold; Opaque masks them off. About half the pixels are given the key,
// which leaves both holes and ink in a frame.
SDL_Surface* Sheet(Input& in, int bpp) {
    const int w = in.Small(1, 48), h = in.Small(1, 24);
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, bpp, 0, 0, 0, 0);
    if (!s) abort();
    const uint32_t key = in.U32();
    s->format->colorkey = key;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) testing_sdl::PutPixel(s, x, y, in.Byte() % 2 ? key : in.U32());
    return s;
}

// As the sprite truncates: toward zero into 64 bits, saturated beyond them, NaN as 0.
long long Trunc(float v) {
    // NaN must be caught first: both comparisons below are false for it, and the cast would then
    // be undefined.
    if (std::isnan(v)) return 0;
    // The bound is 2^63, which a float holds exactly while INT64_MAX is not representable; the
    // next float below it still fits the cast.
    if (v >= 9223372036854775808.0f) return INT64_MAX;
    if (v <= -9223372036854775808.0f) return INT64_MIN;
    return static_cast<long long>(v);
}

long long Plus(long long a, long long b) {  // saturating, as the sprite's frame rectangles
    // Compares against the limit less b, so the check cannot overflow itself. A sprite at
    // INT64_MAX with width 8 ends at INT64_MAX too, which leaves it no columns to overlap.
    if (b > 0 && a > INT64_MAX - b) return INT64_MAX;
    if (b < 0 && a < INT64_MIN - b) return INT64_MIN;
    return a + b;
}

// Finds the sheet position of the current frame's top-left pixel, or returns false when there is
// no such frame. The outputs are meaningful only on true.
bool Cell(const Vexlet& s, long* x, long* y) {
    if (!s.m_Surface || s.m_BlockWidth <= 0 || s.m_BlockHeight <= 0 || s.m_Frame < 0 ||
        s.m_PixelWidth < s.m_BlockWidth)
        return false;
    // The guard above makes this at least 1. With a pixel width of 40 and 16 x 8 blocks there are
    // 2 frames per row, so frame 3 lies at (16, 8).
    const long perRow = s.m_PixelWidth / s.m_BlockWidth;
    *x = s.m_Frame % perRow * s.m_BlockWidth;
    *y = s.m_Frame / perRow * s.m_BlockHeight;
    // Measured against the surface itself, since m_PixelWidth may have been set wider than the
    // sheet. With 96 claimed on a sheet 20 wide, frame 1 of width 16 would end at 32 and is
    // refused.
    return *x + s.m_BlockWidth <= s.m_Surface->w && *y + s.m_BlockHeight <= s.m_Surface->h;
}

bool Opaque(const Vexlet& s, long cx, long cy, long fx, long fy) {
    SDL_Surface* sheet = s.m_Surface;
    const uint32_t v =
        testing_sdl::GetPixel(sheet, static_cast<int>(cx + fx), static_cast<int>(cy + fy));
    // The whole key, as SDL's blits compare it: one with bits the pixel cannot hold equals none.
    return v != sheet->format->colorkey;
}

// The pixels opaque in both: how many, and the first, topmost then leftmost.
struct Meeting {
    long long count = 0, x = 0, y = 0;
};

Meeting BruteForce(const Vexlet& a, const Vexlet& b) {
    Meeting m;
    long acx, acy, bcx, bcy;
    if (!Cell(a, &acx, &acy) || !Cell(b, &bcx, &bcy)) return m;
    // Compares bits, not bytes: 15 and 16 bits both take two bytes per pixel, yet count as
    // different depths and never meet.
    if (a.m_Surface->format->BitsPerPixel != b.m_Surface->format->BitsPerPixel) return m;
    const long long ax = Trunc(a.m_PosX), ay = Trunc(a.m_PosY), bx = Trunc(b.m_PosX),
                    by = Trunc(b.m_PosY);
    // Half-open ranges: frames 8 wide at x 5 and x 10 share columns 10 to 12. Cell has already
    // bounded both frames by their sheets, so the loops stay short even at huge positions.
    const long long x0 = std::max(ax, bx),
                    x1 = std::min(Plus(ax, a.m_BlockWidth), Plus(bx, b.m_BlockWidth));
    const long long y0 = std::max(ay, by),
                    y1 = std::min(Plus(ay, a.m_BlockHeight), Plus(by, b.m_BlockHeight));
    for (long long y = y0; y < y1; ++y)
        for (long long x = x0; x < x1; ++x)
            if (Opaque(a, acx, acy, x - ax, y - ay) && Opaque(b, bcx, bcy, x - bx, y - by) &&
                m.count++ == 0)
                m.x = x, m.y = y;
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    return SDL_Init(SDL_INIT_VIDEO) == 0 ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    const auto& depths = testing_sdl::kDepths;
    const int bpp = depths[in.Byte() % testing_sdl::kDepthCount];
    testing_sdl::SheetSprite a(Sheet(in, bpp), in.Small(-2, 40), in.Small(-2, 24));
    const bool share = in.Byte() % 4 == 0;
    const int otherBpp = in.Byte() % 8 == 0 ? depths[in.Byte() % testing_sdl::kDepthCount] : bpp;
    testing_sdl::SheetSprite owner(Sheet(in, otherBpp), in.Small(-2, 40), in.Small(-2, 24));
    Vexlet shared(&a);
    Vexlet& b = share ? shared : static_cast<Vexlet&>(owner);
    if (share) b.m_BlockWidth = in.Small(-2, 40);
    a.m_Frame = in.Small(-2, 12);
    b.m_Frame = in.Small(-2, 12);
    a.SetPos(in.Float(), in.Float());
    b.SetPos(in.Float(), in.Float());
    if (in.Byte() % 4 == 0) a.m_PixelWidth = in.Small(0, 96);

    const Meeting meeting = BruteForce(a, b);
    const SDL_bool expected = meeting.count ? SDL_TRUE : SDL_FALSE;
    // The same answers from the scan and from masks on either side or both.
    const int masks = in.Byte() % 4;
    if (masks & 1) a.BuildMask();
    if (masks & 2) b.BuildMask();
    for (Vexlet* one : {static_cast<Vexlet*>(&a), &b}) {
        Vexlet* two = one == &a ? &b : static_cast<Vexlet*>(&a);
        if (one->SpriteHitPixel(two) != expected) abort();
        if (one->SpriteHitArea(two) != meeting.count) abort();
        POINT p = {-1, -1};
        if (one->SpriteHitPoint(two, &p) != expected) abort();
        if (expected ? p.x != meeting.x || p.y != meeting.y : p.x != -1 || p.y != -1) abort();
    }
    if (a.SpriteHit(&b) != b.SpriteHit(&a)) abort();
    if (expected && !a.SpriteHit(&b)) abort();
    if (a.SpriteHit(&a) || a.SpriteHitPixel(&a)) abort();

    const short nbPos = static_cast<short>(in.Small(-3, 40));
    a.m_Frame = 1000;
    a.Orientation(in.Float() * 4, nbPos);
    if (a.m_Frame != 1000 && (nbPos < 1 || a.m_Frame < 0 || a.m_Frame >= nbPos)) abort();
    a.SetObjective(static_cast<int>(in.U32()), static_cast<int>(in.U32()));
    a.m_VelR = in.Float();
    a.m_NbFrame = static_cast<int>(in.U32());
    for (int i = 0; i < 4; ++i) {
        a.m_Frame = 1000;
        const short arg = i % 2 ? nbPos : 0;
        a.Mvt(arg);
        const int n = arg != 0 ? arg : static_cast<short>(a.m_NbFrame & 0xffff);
        if (a.m_Frame != 1000 && (a.m_Frame < 0 || a.m_Frame >= n)) abort();
    }
    a.End_Mvt(&b);
    a.End_Mvt(nullptr);
    return 0;
}
