// libFuzzer target: the painting unit. Random layouts, rows, pitches, keys and alphas through every
// kernel the processor runs, checked against the one-pixel kernels; then random surfaces, source
// rectangles, places and clip rectangles through the painter, checked against SDL's own blit.
#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "paint/paint.h"
#include "paint/painter.h"
#include "surfaces.h"

namespace {

using fuzzing::Input;

// Paints one random set of rows with the portable kernels, then repeats it with each set that
// Sets() lists, which must give the same bytes.
void Kernels(Input& in) {
    vexlet_paint::Format f{in.Byte() % 2 ? 4 : 2, {}, {}};
    uint32_t masks[3];
    for (int c = 0; c < 3; ++c) {
        f.shift[c] = static_cast<uint8_t>(in.Byte() % 32);
        f.loss[c] = static_cast<uint8_t>(in.Byte() % 9);
        // A loss of 3 with a shift of 11 gives 0x1f << 11, or 0xf800; a loss of 8 leaves the
        // channel no bits.
        masks[c] = f.loss[c] > 7 ? 0 : (0xffu >> f.loss[c]) << f.shift[c];
    }
    if (!vexlet_paint::Paints(f, masks)) return;
    const uint32_t w = in.Small(0, 80), h = in.Small(0, 4);
    // Up to 7 spare bytes a row, so with 2-byte pixels an odd pitch puts every other row at an odd
    // offset.
    const long pitch = long(w) * f.bytes + in.Small(0, 7);
    // The extra byte keeps the buffers from being empty when w or h is 0.
    std::vector<uint8_t> src(pitch * h + 1), dst(pitch * h + 1);
    for (auto& b : src) b = in.Byte();
    for (auto& b : dst) b = in.Byte();
    // A 2-byte layout sometimes keeps a key wider than 16 bits, which no pixel can equal.
    const uint32_t key = in.U32() >> (f.bytes == 2 && in.Byte() % 4 ? 16 : 0);
    const uint8_t alpha = static_cast<uint8_t>(in.Small(1, 254));
    const bool blend = in.Byte() % 2;
    std::vector<uint8_t> expected = dst;
    const vexlet_paint::Rows one{src.data(), pitch, expected.data(), pitch, w, h};
    const vexlet_paint::KernelSet& portable = vexlet_paint::Set(vexlet_kernels::Kernels::kPortable);
    if (blend)
        portable.Blend(f, one, key, alpha);
    else
        portable.Copy(f, one, key);
    for (const vexlet_paint::KernelSet* k : vexlet_paint::Sets()) {
        std::vector<uint8_t> painted = dst;
        const vexlet_paint::Rows rows{src.data(), pitch, painted.data(), pitch, w, h};
        if (blend)
            k->Blend(f, rows, key, alpha);
        else
            k->Copy(f, rows, key);
        // Whole buffers are compared, so a stray write into the padding between rows counts as
        // well.
        if (painted != expected) abort();
    }
}

// About half the pixels are 0, so that the key of 0 Painter often sets has something to match. The
// caller frees the surface.
SDL_Surface* Random(Input& in, int w, int h, int bpp) {
    SDL_Surface* s = testing_sdl::MakeSurface(w, h, bpp);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) testing_sdl::PutPixel(s, x, y, in.Byte() % 2 ? 0 : in.U32());
    return s;
}

void Painter(Input& in) {
    const int depths[] = {15, 16, 32};
    const int bpp = depths[in.Byte() % 3];
    SDL_Surface* src = Random(in, in.Small(1, 40), in.Small(1, 20), bpp);
    SDL_Surface* a = Random(in, in.Small(1, 60), in.Small(1, 30), bpp);
    SDL_Surface* b = testing_sdl::MakeSurface(a->w, a->h, bpp);
    // Both targets must start alike, and this copy has to precede the clip rectangles, which would
    // cut it short.
    SDL_BlitSurface(a, nullptr, b, nullptr);
    SDL_SetColorKey(src, SDL_SRCCOLORKEY, in.Byte() % 2 ? 0 : in.U32());
    if (in.Byte() % 2) SDL_SetAlpha(src, SDL_SRCALPHA, in.Byte());
    SDL_Rect clip = {in.S16(), in.S16(), static_cast<Uint16>(in.U32()),
                     static_cast<Uint16>(in.U32())};
    // Arbitrary 16-bit clips seldom meet so small a surface, so half the time one near it replaces
    // them.
    if (in.Byte() % 2) {
        clip = {Sint16(in.Small(-10, 60)), Sint16(in.Small(-10, 30)), Uint16(in.Small(0, 70)),
                Uint16(in.Small(0, 40))};
    }
    SDL_SetClipRect(a, &clip);
    SDL_SetClipRect(b, &clip);
    const SDL_Rect from = {in.S16(), in.S16(), static_cast<Uint16>(in.Small(0, 50)),
                           static_cast<Uint16>(in.Small(0, 30))};
    // The near range runs from wholly off the left (-45 + 40 < 0) to wholly off the right (65 >
    // 60).
    const int x = in.Byte() % 2 ? in.S16() : in.Small(-45, 65);
    const int y = in.Byte() % 2 ? in.S16() : in.Small(-25, 35);
    // When TryPaint returns false nothing is compared.
    if (vexlet_draw::TryPaint(src, from, a, x, y)) {
        SDL_Rect sdlFrom = from, to = {Sint16(x), Sint16(y), 0, 0};
        SDL_BlitSurface(src, &sdlFrom, b, &to);
        // Classic SDL's own bytes; sdl12-compat rounds its own way.
        if (SDL_Linked_Version()->patch < 50)
            for (int row = 0; row < a->h; ++row)
                if (std::memcmp(testing_sdl::PixelAddress(a, 0, row),
                                testing_sdl::PixelAddress(b, 0, row),
                                a->w * a->format->BytesPerPixel) != 0)
                    abort();
    }
    SDL_FreeSurface(src);
    SDL_FreeSurface(a);
    SDL_FreeSurface(b);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The final 0 keeps a video driver already set in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    return SDL_Init(SDL_INIT_VIDEO) == 0 && testing_sdl::SetVideoDepth(16) ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    // An empty input reads as 0 and so goes to Painter.
    if (in.Byte() % 2)
        Kernels(in);
    else
        Painter(in);
    return 0;
}
