// Draw's own painting against SDL's blits: random scenes at 15, 16 and 32 bits whose pictures must
// be SDL's byte for byte (and within a step per channel of sdl12-compat's, which rounds its own
// way, while still byte for byte what classic SDL paints); every target value at every alpha; the
// vector kernels against their one-pixel reference; and the cases left to SDL.
#include "paint/paint.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Vexlet.h"
#include "fewer_cases.h"
#include "overlap/overlap.h"
#include "paint/painter.h"
#include "sdl_spy.h"
#include "surfaces.h"

using namespace testing_sdl;

namespace {

bool OnClassicSdl() { return SDL_Linked_Version()->patch < 50; }

// A surface of s's size, format, pixels and clip rectangle.
SDL_Surface* Copy(SDL_Surface* s) {
    const SDL_PixelFormat* f = s->format;
    SDL_Surface* c = SDL_CreateRGBSurface(SDL_SWSURFACE, s->w, s->h, f->BitsPerPixel, f->Rmask,
                                          f->Gmask, f->Bmask, f->Amask);
    for (int y = 0; y < s->h; ++y)
        std::memcpy(PixelAddress(c, 0, y), PixelAddress(s, 0, y), s->w * s->format->BytesPerPixel);
    SDL_SetClipRect(c, &s->clip_rect);
    return c;
}

struct Surface {
    SDL_Surface* s;
    explicit Surface(SDL_Surface* surface) : s(surface) {}
    ~Surface() { SDL_FreeSurface(s); }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
};

// The first pixel where two pictures of one format differ, beyond tolerance steps in a channel
// (0: any bit at all, the bits outside the channels included); empty when none does.
std::string Differ(SDL_Surface* a, SDL_Surface* b, int tolerance = 0) {
    bool equal = true;
    for (int y = 0; y < a->h && equal; ++y)
        equal = std::memcmp(PixelAddress(a, 0, y), PixelAddress(b, 0, y),
                            a->w * a->format->BytesPerPixel) == 0;
    if (equal) return "";
    const SDL_PixelFormat* f = a->format;
    const Uint32 masks[3] = {f->Rmask, f->Gmask, f->Bmask};
    const Uint8 shifts[3] = {f->Rshift, f->Gshift, f->Bshift};
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w; ++x) {
            const Uint32 p = GetPixel(a, x, y), q = GetPixel(b, x, y);
            bool same = p == q;
            if (tolerance > 0) {
                same = true;
                for (int c = 0; c < 3; ++c) {
                    const int d =
                        int((p & masks[c]) >> shifts[c]) - int((q & masks[c]) >> shifts[c]);
                    same = same && d <= tolerance && -d <= tolerance;
                }
            }
            if (!same)
                return "at (" + std::to_string(x) + ", " + std::to_string(y) +
                       "): " + std::to_string(p) + " against " + std::to_string(q);
        }
    return "";
}

// What classic SDL 1.2's software blit paints of a keyed surface onto one of its format: its
// clipping, then its keyed copy (all of a 2-byte pixel, the colour bits of a 4-byte one) or,
// below full alpha, the blend of SDL_blit_A.c's general keyed loop, channels widened by a shift
// and blended in unsigned arithmetic. False for a blit it does not model: an unkeyed source.
bool ModelBlit(SDL_Surface* src, SDL_Rect from, SDL_Surface* dst, SDL_Rect to) {
    if (!(src->flags & SDL_SRCCOLORKEY)) return false;
    const SDL_PixelFormat* f = src->format;
    int sx = from.x, sy = from.y, w = from.w, h = from.h, x = to.x, y = to.y;
    if (sx < 0) w += sx, x -= sx, sx = 0;
    if (sy < 0) h += sy, y -= sy, sy = 0;
    w = std::min(w, src->w - sx);
    h = std::min(h, src->h - sy);
    const SDL_Rect c = dst->clip_rect;
    if (c.x > x) w -= c.x - x, sx += c.x - x, x = c.x;
    if (c.y > y) h -= c.y - y, sy += c.y - y, y = c.y;
    w = std::min(w, c.x + c.w - x);
    h = std::min(h, c.y + c.h - y);

    const bool blend = (src->flags & SDL_SRCALPHA) && f->alpha != 255;
    const unsigned A = f->alpha;
    const Uint32 masks[3] = {f->Rmask, f->Gmask, f->Bmask};
    const unsigned shifts[3] = {f->Rshift, f->Gshift, f->Bshift};
    const unsigned losses[3] = {f->Rloss, f->Gloss, f->Bloss};
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const Uint32 s = GetPixel(src, sx + i, sy + j);
            if (s == f->colorkey) continue;
            if (!blend) {
                PutPixel(dst, x + i, y + j,
                         f->BytesPerPixel == 2 ? s : s & (masks[0] | masks[1] | masks[2]));
                continue;
            }
            if (A == 0) continue;
            const Uint32 d = GetPixel(dst, x + i, y + j);
            Uint32 out = 0;
            for (int k = 0; k < 3; ++k) {
                const unsigned sc = ((s & masks[k]) >> shifts[k]) << losses[k];
                unsigned dc = ((d & masks[k]) >> shifts[k]) << losses[k];
                dc = (((sc - dc) * A + 255) >> 8) + dc;
                out |= (dc >> losses[k]) << shifts[k];
            }
            PutPixel(dst, x + i, y + j, out);
        }
    return true;
}

Uint32 RandomPixel(std::mt19937& rng, int depth) {
    if (depth != 32) return rng() & 0xffff;  // a 15-bit pixel's top bit too
    return rng() % 4 == 0 ? rng() : rng() & 0xffffff;
}

void FillRandom(std::mt19937& rng, SDL_Surface* s, Uint32 key, int keyedPercent) {
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            PutPixel(
                s, x, y,
                int(rng() % 100) < keyedPercent ? key : RandomPixel(rng, s->format->BitsPerPixel));
}

int Between(std::mt19937& rng, int lo, int hi) { return lo + int(rng() % unsigned(hi - lo + 1)); }

// A sprite drawn three ways onto copies of one target: by Draw with its mask (painted), by Draw
// without it (SDL's two blits, recorded), and by the model replaying those blits.
struct Pictures {
    Surface painted, blitted, modelled;
    bool modelKnows = true;
    int blends = 0;    // blits that blended: each may round its own way on compat
    int sdlBlits = 0;  // of the painted picture's, left to SDL
    int blits = 0;     // of the blitted picture's
    explicit Pictures(SDL_Surface* target)
        : painted(Copy(target)), blitted(Copy(target)), modelled(Copy(target)) {}

    void Draw(std::vector<Vexlet*> sprites, long wx, long wy) {
        spy::state().blits = 0;
        for (Vexlet* v : sprites) v->Draw(painted.s, wx, wy);
        sdlBlits = spy::state().blits;
        sprites[0]->DropMask();
        spy::state().recorded.clear();
        spy::state().recordBlits = true;
        for (Vexlet* v : sprites) v->Draw(blitted.s, wx, wy);
        spy::state().recordBlits = false;
        ASSERT_TRUE(sprites[0]->BuildMask());
        blits = static_cast<int>(spy::state().recorded.size());
        for (const spy::Blit& b : spy::state().recorded) {
            modelKnows = ModelBlit(b.src, b.from, modelled.s, b.to) && modelKnows;
            blends += (b.src->flags & SDL_SRCALPHA) && b.src->format->alpha != 255;
        }
    }

    // Classic SDL's own picture, byte for byte. On sdl12-compat, what the class paints itself is
    // the model's, and within a step per channel of compat's for each blend laid over a pixel;
    // what it leaves to SDL is compat's.
    void Check() const {
        if (OnClassicSdl()) {
            EXPECT_EQ(Differ(painted.s, blitted.s), "");
            if (modelKnows) {
                EXPECT_EQ(Differ(modelled.s, blitted.s), "") << "the model is wrong";
            }
        } else if (sdlBlits == blits) {
            EXPECT_EQ(Differ(painted.s, blitted.s), "");
        } else {
            if (modelKnows && sdlBlits == 0) {
                EXPECT_EQ(Differ(painted.s, modelled.s), "");
            }
            EXPECT_EQ(Differ(painted.s, blitted.s, std::max(blends, 1)), "");
        }
    }
};

}  // namespace

class Paint : public spy::Test {};

TEST_F(Paint, RandomScenesPaintWhatSdlBlits) {
    const int cases = testing_scale::FewerCases() ? 600 : 3000;
    const int depths[] = {15, 16, 32};
    for (int n = 0; n < cases; ++n) {
        std::mt19937 rng(1000 + n);
        const int depth = depths[n % 3];
        const int bw = rng() % 4 == 0 ? Between(rng, 1, 130) : Between(rng, 1, 40);
        const int bh = Between(rng, 1, 40);
        const int cols = Between(rng, 1, 3), rows = Between(rng, 1, 3);
        SDL_Surface* sheet =
            MakeSurface(bw * cols + Between(rng, 0, 2), bh * rows + Between(rng, 0, 2), depth);
        const Uint32 key = rng() % 8 == 0 ? 0 : RandomPixel(rng, depth);
        FillRandom(rng, sheet, key, Between(rng, 0, 100));
        SCOPED_TRACE(::testing::Message()
                     << "case " << n << ", " << depth << " bits, frame " << bw << " x " << bh);

        SheetSprite v(sheet, bw, bh);
        v.m_Frame = Between(rng, 0, cols * rows - 1);
        SDL_SetColorKey(sheet, SDL_SRCCOLORKEY, key);
        if (rng() % 10 == 0) v.SetAlphaValue(rng() % 256);
        ASSERT_TRUE(v.BuildMask());
        if (rng() % 10 < 8) {
            const int grey = rng() % 4 == 0 ? Between(rng, 0, 255) : 96;
            ASSERT_TRUE(v.InitShadow(Between(rng, -6, 6), Between(rng, -6, 6), Uint8(grey),
                                     rng() % 3 == 0 ? Between(rng, 0, 300) : 125));
            // What callers may do through the public field between draws.
            if (rng() % 8 == 0) SDL_SetAlpha(v.m_Shadow, SDL_SRCALPHA, Uint8(rng()));
            if (rng() % 20 == 0) SDL_SetAlpha(v.m_Shadow, 0, 0);
            if (rng() % 8 == 0)
                SDL_SetColorKey(v.m_Shadow, SDL_SRCCOLORKEY, RandomPixel(rng, depth));
            if (rng() % 30 == 0) SDL_SetColorKey(v.m_Shadow, 0, 0);
            if (rng() % 8 == 0) FillRandom(rng, v.m_Shadow, v.m_Shadow->format->colorkey, 50);
        }
        // A sheet keyed anew after its mask was built has no current mask: SDL draws it.
        if (rng() % 20 == 0) SDL_SetColorKey(sheet, SDL_SRCCOLORKEY, RandomPixel(rng, depth));

        Surface target(MakeSurface(Between(rng, 1, 200), Between(rng, 1, 160), depth));
        FillRandom(rng, target.s, key, 5);
        if (rng() % 3 == 0) {
            SDL_Rect clip = {Sint16(Between(rng, -20, 100)), Sint16(Between(rng, -20, 100)),
                             Uint16(Between(rng, 0, 150)), Uint16(Between(rng, 0, 150))};
            SDL_SetClipRect(target.s, &clip);
        }
        auto place = [&](Vexlet& s) {
            if (rng() % 30 == 0)
                s.SetPos(float(Between(rng, -40000, 40000)), float(Between(rng, -40000, 40000)));
            else
                s.SetPos(float(Between(rng, -bw - 10, target.s->w + 10)) + 0.5f,
                         float(Between(rng, -bh - 10, target.s->h + 10)) - 0.25f);
        };
        place(v);
        std::vector<Vexlet*> sprites = {&v};
        Vexlet sharer(&v);  // shares the sheet and its mask
        if (rng() % 3 == 0) {
            sharer.m_Frame = Between(rng, 0, cols * rows - 1);
            place(sharer);
            if (rng() % 2) {
                ASSERT_TRUE(sharer.InitShadow(3, 3, 40, 200));
            }
            sprites.push_back(&sharer);
        }
        const long wx = rng() % 5 == 0 ? Between(rng, -50, 50) : 0;
        const long wy = rng() % 5 == 0 ? Between(rng, -50, 50) : 0;

        Pictures p(target.s);
        p.Draw(sprites, wx, wy);
        p.Check();
        if (HasFailure()) return;
    }
}

// The shadow's blend of one grey over every 16-bit (and 15-bit) value at every alpha, and at 32
// bits every pair of source and target channels at every alpha.
TEST_F(Paint, EveryTargetValueAtEveryAlpha) {
    struct {
        int depth;
        std::vector<int> greys;
    } cases[] = {{16, {0, 96, 125, 255}}, {15, {96, 200}}, {32, {-1}}};
    const int step = testing_scale::FewerCases() ? 17 : 1;
    for (const auto& c : cases)
        for (int grey : c.greys) {
            Surface target(MakeSurface(256, 256, c.depth));
            Surface src(MakeSurface(256, 256, c.depth));
            for (int y = 0; y < 256; ++y)
                for (int x = 0; x < 256; ++x) {
                    if (c.depth == 32) {
                        PutPixel(target.s, x, y, Uint32(x) | Uint32(y) << 8 | Uint32(x ^ y) << 16);
                        PutPixel(src.s, x, y, Uint32(y) | Uint32(x) << 8 | Uint32(255 - x) << 16);
                    } else {
                        PutPixel(target.s, x, y, Uint32(y * 256 + x));
                        PutPixel(src.s, x, y, SDL_MapRGB(src.s->format, grey, grey, grey));
                    }
                }
            PutPixel(src.s, 5, 7, 0x1234);  // one keyed pixel
            SDL_SetColorKey(src.s, SDL_SRCCOLORKEY, 0x1234);
            for (int alpha = 0; alpha < 256; alpha += step) {
                SCOPED_TRACE(::testing::Message()
                             << c.depth << " bits, grey " << grey << ", alpha " << alpha);
                SDL_SetAlpha(src.s, SDL_SRCALPHA, Uint8(alpha));
                Pictures p(target.s);
                const SDL_Rect all = {0, 0, 256, 256};
                ASSERT_TRUE(vexlet_draw::TryPaint(src.s, all, p.painted.s, 0, 0));
                SDL_Rect to = all;
                SDL_BlitSurface(src.s, const_cast<SDL_Rect*>(&all), p.blitted.s, &to);
                p.blits = p.blends = 1;  // one, painted by the class
                // The model, slow, at a few alphas where classic SDL itself is there to compare.
                if (OnClassicSdl() && alpha % 32 != 1)
                    p.modelKnows = false;
                else
                    ASSERT_TRUE(ModelBlit(src.s, all, p.modelled.s, all));
                p.Check();
                if (HasFailure()) return;
            }
        }
}

// Every vector kernel the processor runs against the one-pixel reference, also on layouts SDL's
// display formats seldom have: channels in another order, 4-bit and 8-bit channels in 2 bytes.
TEST(PaintKernels, VectorsPaintWhatOnePixelAtATimePaints) {
    struct Layout {
        int bytes;
        Uint32 masks[3];
    } layouts[] = {
        {2, {0xf800, 0x07e0, 0x001f}}, {2, {0x7c00, 0x03e0, 0x001f}},
        {2, {0x001f, 0x07e0, 0xf800}}, {2, {0x0f00, 0x00f0, 0x000f}},
        {2, {0xff00, 0x00e0, 0x001f}}, {4, {0xff0000, 0xff00, 0xff}},
        {4, {0xff, 0xff00, 0xff0000}}, {4, {0xff000000, 0xff0000, 0xff00}},
    };
    std::mt19937 rng(7);
    for (int n = 0; n < 4000; ++n) {
        const Layout& l = layouts[n % 8];
        vexlet_paint::Format f{l.bytes, {}, {}};
        for (int c = 0; c < 3; ++c) {
            f.shift[c] = Uint8(__builtin_ctz(l.masks[c]));
            f.loss[c] = Uint8(8 - __builtin_popcount(l.masks[c]));
        }
        ASSERT_TRUE(vexlet_paint::Paints(f, l.masks));
        const Uint32 w = Between(rng, 1, 70), h = Between(rng, 1, 5);
        const long pitch = long(w) * l.bytes + Between(rng, 0, 9);
        std::vector<Uint8> src(pitch * h), dst(pitch * h);
        const Uint32 key = l.bytes == 2 ? rng() & 0xffff : rng();
        for (Uint32 i = 0; i < pitch * h; i += l.bytes) {
            const Uint32 v = rng() % 3 == 0 ? key : rng();
            std::memcpy(&src[i], &v, std::min<long>(l.bytes, pitch * h - i));
        }
        for (auto& b : dst) b = Uint8(rng());
        std::vector<Uint8> expected = dst;
        const vexlet_paint::Rows pixels{src.data(), pitch, expected.data(), pitch, w, h};
        const Uint8 alpha = Uint8(Between(rng, 1, 254));
        SCOPED_TRACE(::testing::Message()
                     << "layout " << n % 8 << ", width " << w << ", alpha " << int(alpha));
        const vexlet_paint::KernelSet& portable =
            vexlet_paint::Set(vexlet_kernels::Kernels::kPortable);
        if (n % 2)
            portable.Blend(f, pixels, key, alpha);
        else
            portable.Copy(f, pixels, key);
        for (const vexlet_paint::KernelSet* k : vexlet_paint::Sets()) {
            std::vector<Uint8> painted = dst;
            const vexlet_paint::Rows vectors{src.data(), pitch, painted.data(), pitch, w, h};
            if (n % 2)
                k->Blend(f, vectors, key, alpha);
            else
                k->Copy(f, vectors, key);
            ASSERT_EQ(painted, expected) << k->name;
        }
    }
}

TEST(PaintKernels, LayoutsTheyDoNotPaint) {
    struct {
        const char* what;
        vexlet_paint::Format f;
        Uint32 masks[3];
    } cases[] = {
        {"3 bytes", {3, {16, 8, 0}, {0, 0, 0}}, {0xff0000, 0xff00, 0xff}},
        {"masks not those of shift and loss", {2, {11, 5, 0}, {3, 2, 3}}, {0xf800, 0x07e0, 0x003f}},
        {"channels that share bits", {2, {8, 4, 0}, {0, 0, 0}}, {0xff00, 0x0ff0, 0x00ff}},
        {"4 bytes, 5-bit channels", {4, {10, 5, 0}, {3, 3, 3}}, {0x7c00, 0x03e0, 0x001f}},
        {"4 bytes, a channel off a byte", {4, {12, 8, 0}, {0, 0, 0}}, {0xff000, 0xff00, 0xff}},
    };
    for (const auto& c : cases) EXPECT_FALSE(vexlet_paint::Paints(c.f, c.masks)) << c.what;
}

// Which kernels a build runs, as the build's maker expects (scripts/cross-test names them for
// each target): "SCAN PAINT", or one name for both.
TEST(Kernels, EachBuildRunsTheKernelsItIsMeantTo) {
    const char* expected = std::getenv("VEXLET_EXPECT_KERNELS");
    if (!expected) GTEST_SKIP() << "VEXLET_EXPECT_KERNELS names no kernels";
    std::string scan = expected, paint = expected;
    const size_t space = scan.find(' ');
    if (space != std::string::npos) {
        paint = scan.substr(space + 1);
        scan.resize(space);
    }
    EXPECT_EQ(vexlet_overlap::KernelName(), scan);
    EXPECT_EQ(vexlet_paint::Sets().Widest().name, paint);
}

// Where the class cannot paint a blit exactly, SDL blits it, and the picture is SDL's.
TEST_F(Paint, SdlBlitsWhatThePainterCannot) {
    enum Change {
        kNone,
        kNoMask,
        kOtherFormat,
        kRleSheet,
        kRleShadow,
        kRleAskedSheet,
        kRleAskedShadow,
        kBgr565,
        kHardwareTarget,
        kLockedSheet,
        kLockedTarget,
        kUnkeyedSheet,
        kUnkeyedShadow
    };
    struct {
        const char* what;
        Change change;
        int sdlBlits;  // of the two
        int depth = 16;
        Uint32 shadowAlpha = 125;
    } cases[] = {
        {"a masked sheet", kNone, 0},
        {"no mask", kNoMask, 2},
        {"a target of another format", kOtherFormat, 2},
        {"a run-length encoded sheet", kRleSheet, 1},
        {"a run-length encoded shadow", kRleShadow, 1},
        // Not yet encoded: SDL encodes them at their first blit, and its run-length blend rounds
        // its own way (0x5acb where the general one paints 0x5aeb) and clears the spare byte.
        {"a sheet that asked to be run-length encoded", kRleAskedSheet, 1},
        {"a shadow that asked to be run-length encoded", kRleAskedShadow, 1, 16, 200},
        {"the same at 32 bits, alpha 0", kRleAskedShadow, 1, 32, 0},
        // Painted one pixel at a time it would cost more than SDL's blits: left to SDL there.
        {"BGR 565, painted only by vector kernels", kBgr565, 0},
        {"a hardware target", kHardwareTarget, 2},
        {"a locked target (which SDL refuses)", kLockedTarget, 2},
        {"a sheet the caller locked (which SDL refuses)", kLockedSheet, 1},
        // Painting, once BuildMask switched it on, does not wait for a current mask: the keyed
        // shadow is still painted.
        {"an unkeyed sheet (whose mask is then stale)", kUnkeyedSheet, 1},
        {"an unkeyed shadow", kUnkeyedShadow, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // sdl12-compat keeps its locks to itself: a locked surface looks like any other.
        if (c.change == kLockedTarget && !OnClassicSdl()) continue;
        const bool vectors = vexlet_kernels::Has(vexlet_kernels::Kernels::kVectors);
        const int sdlBlits = c.change == kBgr565 && !vectors ? 2 : c.sdlBlits;
        auto make = [&c](int w, int h) {
            return c.change == kBgr565
                       ? SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0x001f, 0x07e0, 0xf800, 0)
                       : MakeSurface(w, h, c.depth);
        };
        std::mt19937 rng(3);
        SDL_Surface* sheet = make(32, 32);
        FillRandom(rng, sheet, 0xf81f, 50);
        SheetSprite v(sheet, 32, 32);
        SDL_SetColorKey(sheet, SDL_SRCCOLORKEY, 0xf81f);
        ASSERT_TRUE(v.InitShadow(4, 4, 96, c.shadowAlpha));
        v.SetPos(10, 12);
        Surface target(c.change == kOtherFormat ? MakeSurface(64, 64, 15) : make(64, 64));
        FillRandom(rng, target.s, 0, 0);
        Surface scratch(make(64, 64));
        switch (c.change) {
        case kRleSheet:  // SDL encodes a surface at its first blit
            SDL_SetColorKey(sheet, SDL_SRCCOLORKEY | SDL_RLEACCEL, 0xf81f);
            SDL_BlitSurface(sheet, nullptr, scratch.s, nullptr);
            break;
        case kRleShadow:
            SDL_SetColorKey(v.m_Shadow, SDL_SRCCOLORKEY | SDL_RLEACCEL,
                            v.m_Shadow->format->colorkey);
            SDL_BlitSurface(v.m_Shadow, nullptr, scratch.s, nullptr);
            break;
        case kRleAskedSheet: SDL_SetColorKey(sheet, SDL_SRCCOLORKEY | SDL_RLEACCEL, 0xf81f); break;
        case kRleAskedShadow:
            SDL_SetAlpha(v.m_Shadow, SDL_SRCALPHA | SDL_RLEACCEL, Uint8(c.shadowAlpha));
            break;
        case kUnkeyedShadow: SDL_SetColorKey(v.m_Shadow, 0, 0); break;
        default: break;
        }
        if (c.change != kNoMask) {
            ASSERT_TRUE(v.BuildMask());
        }
        if (c.change == kUnkeyedSheet) SDL_SetColorKey(sheet, 0, 0xf81f);
        // sdl12-compat encodes no surface of its own accord.
        if ((c.change == kRleSheet && !(sheet->flags & SDL_RLEACCEL)) ||
            (c.change == kRleShadow && !(v.m_Shadow->flags & SDL_RLEACCEL))) {
            EXPECT_FALSE(OnClassicSdl());
            continue;
        }
        const Uint32 asked = SDL_RLEACCEL | SDL_RLEACCELOK;
        if ((c.change == kRleAskedSheet && !(sheet->flags & asked)) ||
            (c.change == kRleAskedShadow && !(v.m_Shadow->flags & asked))) {
            EXPECT_FALSE(OnClassicSdl());
            continue;
        }

        Pictures p(target.s);
        if (c.change == kHardwareTarget) p.painted.s->flags |= SDL_HWSURFACE;
        if (c.change == kLockedTarget) SDL_LockSurface(p.painted.s);
        if (c.change == kLockedSheet) SDL_LockSurface(sheet);
        spy::state().blits = 0;
        v.Draw(p.painted.s, 0, 0);
        // sdl12-compat never says a surface is locked, so the class paints a locked sheet there
        // that SDL refuses to blit, as painter.h and the README say.
        const bool compatLock = c.change == kLockedSheet && !OnClassicSdl();
        EXPECT_EQ(spy::state().blits, compatLock ? 0 : sdlBlits);
        p.painted.s->flags &= ~SDL_HWSURFACE;
        if (c.change == kLockedTarget) SDL_UnlockSurface(p.painted.s);

        // SDL's picture: the same sprite drawn without its mask, by SDL alone.
        v.DropMask();
        if (c.change == kLockedTarget) SDL_LockSurface(p.blitted.s);
        v.Draw(p.blitted.s, 0, 0);
        if (c.change == kLockedTarget) SDL_UnlockSurface(p.blitted.s);
        if (c.change == kLockedSheet) SDL_UnlockSurface(sheet);
        if (compatLock) {
            EXPECT_NE(Differ(p.painted.s, p.blitted.s, 1), "") << "SDL blitted the locked sheet";
            continue;
        }
        // What the class painted itself is classic SDL's picture, a step from compat's.
        EXPECT_EQ(Differ(p.painted.s, p.blitted.s, OnClassicSdl() || sdlBlits == 2 ? 0 : 1), "");
    }
}

namespace {

// A 16-bit RGB 565 surface over a buffer of the given pitch (odd ones only through
// SDL_CreateRGBSurfaceFrom), the buffer freed with it. A row of zeros beyond the last: SDL's keyed
// copy of an odd pitch drifts a byte a row, and so reads past the rows it was given, which must
// read the same at both blits the test compares.
struct PitchedSurface {
    std::vector<Uint8> bytes;
    SDL_Surface* s;
    PitchedSurface(int w, int h, int pitch) : bytes(size_t(pitch) * (h + 1)) {
        s = SDL_CreateRGBSurfaceFrom(bytes.data(), w, h, 16, pitch, 0xf800, 0x07e0, 0x001f, 0);
    }
    ~PitchedSurface() { SDL_FreeSurface(s); }
    PitchedSurface(const PitchedSurface&) = delete;
    PitchedSurface& operator=(const PitchedSurface&) = delete;
};

// A sprite that draws a sheet it does not own.
class Borrower : public Vexlet {
public:
    Borrower(SDL_Surface* sheet, int w, int h) {
        m_Surface = sheet;
        m_PixelWidth = sheet->w, m_PixelHeight = sheet->h;
        m_BlockWidth = w, m_BlockHeight = h;
    }
};

}  // namespace

// Whether the processor reads a 16-bit word at an odd address: SDL's own blit of a surface of odd
// pitch does (MIPS and ARMv5 stop the program with a bus error there).
#if defined(__i386__) || defined(__x86_64__) || defined(__aarch64__) || \
    defined(__ARM_FEATURE_UNALIGNED) || defined(__s390x__)
constexpr bool kOddReads = true;
#else
constexpr bool kOddReads = false;
#endif

// Rows of a 16-bit sheet or target of odd pitch, where classic SDL's keyed copy drifts a byte a
// row, are left to SDL on every build: the picture is SDL's own, byte for byte.
TEST_F(Paint, OddPitchesAtSixteenBitsAreLeftToSdl) {
    const struct {
        const char* what;
        int sheetPitch, targetPitch, sdlBlits;
    } cases[] = {
        {"even pitches: painted", 80, 144, 0},
        {"an odd sheet pitch (its shadow is not)", 81, 144, 1},
        {"an odd target pitch", 80, 145, 2},
        {"both odd", 81, 145, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!kOddReads && (c.sheetPitch % 2 || c.targetPitch % 2)) continue;  // SDL cannot blit it
        PitchedSurface sheet(36, 20, c.sheetPitch);
        ASSERT_NE(sheet.s, nullptr) << SDL_GetError();
        std::mt19937 rng(11);
        FillRandom(rng, sheet.s, 0xf81f, 40);
        SDL_SetColorKey(sheet.s, SDL_SRCCOLORKEY, 0xf81f);
        Borrower v(sheet.s, 18, 20);
        ASSERT_TRUE(v.InitShadow(3, 2, 90, 125));
        ASSERT_TRUE(v.BuildMask());
        v.SetPos(9, 7);
        v.m_Frame = 1;
        PitchedSurface painted(70, 40, c.targetPitch), blitted(70, 40, c.targetPitch);
        FillRandom(rng, painted.s, 0, 0);
        for (int y = 0; y < 40; ++y)
            std::memcpy(PixelAddress(blitted.s, 0, y), PixelAddress(painted.s, 0, y), 140);
        spy::state().blits = 0;
        v.Draw(painted.s, 0, 0);
        EXPECT_EQ(spy::state().blits, c.sdlBlits);
        v.DropMask();
        v.Draw(blitted.s, 0, 0);
        // The class paints classic SDL's blend, a step from compat's.
        EXPECT_EQ(Differ(painted.s, blitted.s, OnClassicSdl() ? 0 : 1), "");
    }
}

// Once BuildMask has switched painting on, it stays on while the formats can be painted, whether
// or not the mask is current; DropMask switches it off. A sheet assigned by hand to m_Surface is
// not its record's: SDL blits it until BuildMask gives it a record of its own.
TEST_F(Paint, PaintingFollowsTheSheetsRecord) {
    SDL_Surface* first = MakeSurface(32, 32, 16);
    SDL_Surface* second = MakeSurface(32, 32, 16);
    std::mt19937 rng(5);
    for (SDL_Surface* s : {first, second}) {
        FillRandom(rng, s, 0xf81f, 50);
        SDL_SetColorKey(s, SDL_SRCCOLORKEY, 0xf81f);
    }
    Borrower v(first, 32, 32);
    ASSERT_TRUE(v.InitShadow(2, 2, 90, 125));
    Surface target(MakeSurface(64, 64, 16));
    auto blits = [&] {
        spy::state().blits = 0;
        v.Draw(target.s, 0, 0);
        return spy::state().blits;
    };
    EXPECT_EQ(blits(), 2) << "no BuildMask yet";
    ASSERT_TRUE(v.BuildMask());
    EXPECT_EQ(blits(), 0);
    // A key set after BuildMask: the mask is stale, the painting goes on.
    testing_sdl::PutPixel(first, 0, 0, 0x1234);
    SDL_SetColorKey(first, SDL_SRCCOLORKEY, 0x1234);  // behind the sprite's back: the mask is stale
    EXPECT_EQ(blits(), 0);
    v.m_Surface = second;  // by hand: no record of its own
    EXPECT_EQ(blits(), 2) << "painting is the record's, and this sheet has none";
    v.m_Surface = first;  // its record again
    EXPECT_EQ(blits(), 0);
    v.DropMask();
    EXPECT_EQ(blits(), 2);
    v.m_Surface = nullptr;
    SDL_FreeSurface(first);
    SDL_FreeSurface(second);
}
