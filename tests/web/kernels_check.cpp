// The browser build's vector kernels against its portable ones, in the browser itself: every case
// paints (or scans) the same random pixels both ways and compares the bytes (or the answers). The
// page's title gives the kernels that ran, the cases and how many differed; each difference is
// also written to the console, where the browser test sees it as an error.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "overlap/overlap.h"
#include "paint/paint.h"

namespace {

// Each engine's table starts with its portable set and takes its widest, the one checked, last.
const vexlet_paint::KernelSet& Portable() { return **vexlet_paint::Sets().begin(); }
const vexlet_paint::KernelSet& Widest() { return vexlet_paint::Sets().Widest(); }
const vexlet_overlap::PixelScans& kPortableScans = vexlet_overlap::kPixelScans[0];
const vexlet_overlap::MaskKernels& kPortableMasks = vexlet_overlap::kMaskKernels[0];

struct Tally {
    int cases = 0, differ = 0;
    void Check(bool same, const char* what, int detail) {
        ++cases;
        if (same) return;
        ++differ;
        std::fprintf(stderr, "the vector kernels differ from the portable ones: %s (%d)\n", what,
                     detail);
    }
};

// Pixels of a few values, so that keys and repeated colours turn up in every row.
std::vector<uint8_t> Pixels(std::mt19937& rng, size_t n, int bytes, uint32_t key) {
    std::vector<uint8_t> p(n);
    for (size_t i = 0; i + bytes <= n; i += bytes) {
        const uint32_t v = rng() % 3 == 0 ? key : static_cast<uint32_t>(rng());
        std::memcpy(&p[i], &v, bytes);
    }
    return p;
}

// The painter's formats: RGB 565 and 555, a 2-byte layout of its own (blue at the top), 32-bit
// xRGB and the canvas's xBGR.
const vexlet_paint::Format kFormats[] = {
    {2, {11, 5, 0}, {3, 2, 3}}, {2, {10, 5, 0}, {3, 3, 3}}, {2, {0, 5, 11}, {3, 2, 3}},
    {4, {16, 8, 0}, {0, 0, 0}}, {4, {0, 8, 16}, {0, 0, 0}},
};

void CheckPainting(std::mt19937& rng, Tally* t) {
    const int widths[] = {1, 3, 4, 7, 8, 9, 16, 31, 32, 33, 40};
    const unsigned alphas[] = {1, 110, 128, 254};
    int formatIndex = 0;
    for (const vexlet_paint::Format& f : kFormats) {
        for (int w : widths)
            for (int keyed = 0; keyed < 2; ++keyed)
                for (unsigned alpha : alphas) {
                    const uint32_t h = 5, pitch = 48 * 4;
                    // A key beyond the pixel's width matches none.
                    const uint32_t key = keyed ? rng() & (f.bytes == 2 ? 0xffff : 0xffffffff)
                                               : 0x10000 + (f.bytes == 2 ? 0 : 1);
                    const std::vector<uint8_t> src = Pixels(rng, pitch * h, f.bytes, key);
                    const std::vector<uint8_t> dst = Pixels(rng, pitch * h, f.bytes, key);
                    for (int blend = 0; blend < 2; ++blend) {
                        std::vector<uint8_t> out[2] = {dst, dst};
                        for (int k = 0; k < 2; ++k) {
                            vexlet_paint::Rows r{
                                src.data() + f.bytes, long(pitch), out[k].data() + 2 * f.bytes,
                                long(pitch),          uint32_t(w), h};
                            const vexlet_paint::KernelSet& set = k ? Widest() : Portable();
                            if (blend)
                                set.Blend(f, r, key, alpha);
                            else
                                set.Copy(f, r, key);
                        }
                        t->Check(out[0] == out[1], blend ? "KeyedBlend" : "KeyedCopy",
                                 formatIndex * 1000 + w);
                    }
                }
        ++formatIndex;
    }
}

void CheckScans(std::mt19937& rng, Tally* t) {
    const int depths[] = {8, 16, 24, 32};
    const uint32_t widths[] = {1, 5, 16, 17, 33, 64, 65, 100};
    for (int bpp : depths)
        for (uint32_t w : widths)
            for (int sparse = 0; sparse < 2; ++sparse) {
                const uint32_t bytes = vexlet_depth::BytesPerPixel(bpp), h = 7;
                const long pitch = long(128 * bytes);
                const uint32_t key = bpp == 32 ? 0 : 1;
                // Sparse: nearly every pixel is the key, so that the scans go far.
                auto sheet = [&] {
                    std::vector<uint8_t> p(size_t(pitch) * h);
                    for (size_t i = 0; i + bytes <= p.size(); i += bytes) {
                        const uint32_t v = rng() % (sparse ? 97 : 3) ? key : uint32_t(rng());
                        std::memcpy(&p[i], &v, bytes);
                    }
                    return p;
                };
                const std::vector<uint8_t> a = sheet(), b = sheet();
                const vexlet_overlap::PixelOverlap o{
                    a.data(), b.data() + bytes, pitch, pitch, w, h, key, key};
                vexlet_overlap::Offset at[2] = {{9, 9}, {9, 9}};
                const bool any[2] = {vexlet_overlap::AnyOpaqueInBoth(bpp, o, kPortableScans),
                                     vexlet_overlap::AnyOpaqueInBoth(bpp, o)};
                const bool first[2] = {
                    vexlet_overlap::FirstOpaqueInBoth(bpp, o, &at[0], kPortableScans),
                    vexlet_overlap::FirstOpaqueInBoth(bpp, o, &at[1])};
                t->Check(any[0] == any[1], "AnyOpaqueInBoth of pixels", bpp * 1000 + int(w));
                t->Check(first[0] == first[1] && at[0].x == at[1].x && at[0].y == at[1].y,
                         "FirstOpaqueInBoth of pixels", bpp * 1000 + int(w));
                t->Check(vexlet_overlap::CountOpaqueInBoth(bpp, o, kPortableScans) ==
                             vexlet_overlap::CountOpaqueInBoth(bpp, o),
                         "CountOpaqueInBoth of pixels", bpp * 1000 + int(w));

                // The same sheets as masks, built both ways, and scanned at shifted places.
                vexlet_overlap::Mask ma[2], mb;
                for (int k = 0; k < 2; ++k)
                    ma[k].Build(bpp, a.data(), pitch, 128, h, key,
                                k ? vexlet_overlap::kChosenMasks : kPortableMasks);
                mb.Build(bpp, b.data(), pitch, 128, h, key);
                bool built = true;
                for (uint32_t y = 0; y < h; ++y)
                    for (uint32_t x = 0; x < 128; ++x)
                        built = built && ma[0].Opaque(x, y) == ma[1].Opaque(x, y);
                t->Check(built, "Mask::Build", bpp);
                // The right mask's columns from s on against the left's from 3 on: shifts of
                // every kind between their strips of 64 columns.
                const uint32_t shifts[] = {0, 1, 3, 40, 66, 67, 90};
                for (uint32_t s : shifts) {
                    const vexlet_overlap::MaskOverlap m{
                        &ma[0], &mb, 3, 1, s, 0, std::min(w, 125 - s), h - 1};
                    vexlet_overlap::Offset mat[2] = {{9, 9}, {9, 9}};
                    const bool mf[2] = {
                        vexlet_overlap::FirstOpaqueInBoth(m, &mat[0], kPortableMasks),
                        vexlet_overlap::FirstOpaqueInBoth(m, &mat[1])};
                    t->Check(vexlet_overlap::AnyOpaqueInBoth(m, kPortableMasks) ==
                                 vexlet_overlap::AnyOpaqueInBoth(m),
                             "AnyOpaqueInBoth of masks", int(s));
                    t->Check(mf[0] == mf[1] && mat[0].x == mat[1].x && mat[0].y == mat[1].y,
                             "FirstOpaqueInBoth of masks", int(s));
                    t->Check(vexlet_overlap::CountOpaqueInBoth(m, kPortableMasks) ==
                                 vexlet_overlap::CountOpaqueInBoth(m),
                             "CountOpaqueInBoth of masks", int(s));
                }
            }
}

}  // namespace

int main() {
    std::mt19937 rng(38);
    Tally t;
    CheckPainting(rng, &t);
    CheckScans(rng, &t);
    char title[160];
    std::snprintf(title, sizeof title, "Kernels — %s painter, %s scans: %d cases, %d differ",
                  Widest().name, vexlet_overlap::KernelName(), t.cases, t.differ);
    EM_ASM({ document.title = UTF8ToString($0); }, title);
    return 0;
}
