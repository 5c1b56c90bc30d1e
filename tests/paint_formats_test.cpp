// The kernels of the known layouts against the general one-pixel path, which paints what classic
// SDL paints: every pair of source and target values of each channel at every alpha, the bits
// outside the channels, keyed pixels and the padding past each row; and the rows they leave to
// the general path.
#include "paint/paint_formats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fewer_cases.h"
#include "paint/paint.h"

namespace {

using vexlet_paint::Format;
using vexlet_paint::Rows;

struct Layout {
    const char* name;
    Format f;
};

const Layout kLayouts[] = {
    {"RGB 565", {2, {11, 5, 0}, {3, 2, 3}}},
    {"RGB 555", {2, {10, 5, 0}, {3, 3, 3}}},
    {"xRGB 8888", {4, {16, 8, 0}, {0, 0, 0}}},
    {"xBGR 8888", {4, {0, 8, 16}, {0, 0, 0}}},
};

// Two surfaces' rows whose pixel (x, y) holds, in every channel, a value that runs through all
// the channel's values with x in the source and with y in the target (each channel its own order,
// so that one channel's fault does not hide behind another's), and bits outside the channels
// that vary too. The last column of the source is the key; the pitches leave padding.
struct Grid {
    int bytes, side;
    long pitch;
    uint32_t key;
    std::vector<uint8_t> src, dst;

    explicit Grid(const Format& f) : bytes(f.bytes) {
        int widest = 0;
        for (int c = 0; c < 3; ++c) widest = std::max(widest, 8 - f.loss[c]);
        side = 1 << widest;
        pitch = long(side + 1) * bytes + 3 * bytes;
        // One byte more than needed, so that the rows can also start on an odd address.
        src.assign(size_t(pitch) * side + 1, 0x5a);
        dst.assign(src.size(), 0xa5);
        uint32_t colour = 0;
        for (int c = 0; c < 3; ++c) colour |= (0xffu >> f.loss[c]) << f.shift[c];
        key = Pixel(f, side - 1, 3, 0x5a5a5a5a) ^ colour;  // a value no source pixel has
        for (int y = 0; y < side; ++y)
            for (int x = 0; x <= side; ++x) {
                Put(src, y, x, x == side ? key : Pixel(f, x, 0, 0x01010101u * uint32_t(x)));
                Put(dst, y, x, Pixel(f, y, 1, 0x01010101u * uint32_t(x + y)));
            }
    }

    static uint32_t Pixel(const Format& f, int i, int which, uint32_t spare) {
        uint32_t v = 0, colour = 0;
        for (int c = 0; c < 3; ++c) {
            const uint32_t mask = 0xffu >> f.loss[c];
            const uint32_t value = uint32_t(i * (2 * c + 1 + 2 * which) + 17 * c) & mask;
            v |= value << f.shift[c];
            colour |= mask << f.shift[c];
        }
        if (f.bytes == 2) spare &= 0xffff;
        return v | (spare & ~colour);
    }

    void Put(std::vector<uint8_t>& b, int y, int x, uint32_t v) const {
        uint8_t* p = &b[size_t(y) * pitch + size_t(x) * bytes];
        if (bytes == 2) {
            const uint16_t w = uint16_t(v);
            std::memcpy(p, &w, 2);
        } else {
            std::memcpy(p, &v, 4);
        }
    }

    // The rows with the key's column, starting at the given byte.
    Rows At(std::vector<uint8_t>& s, std::vector<uint8_t>& d, int offset) const {
        return {s.data() + offset,  pitch,         d.data() + offset, pitch,
                uint32_t(side + 1), uint32_t(side)};
    }
};

TEST(FormatKernels, PaintWhatTheGeneralPathPaints) {
    const int step = testing_scale::FewerCases() ? 17 : 1;
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(l.name);
        Grid g(l.f);
        // The general path paints rows that start off a whole pixel; the same rows one byte on.
        std::vector<uint8_t> src1(g.src.size()), dst1(g.dst.size());
        src1[0] = g.src.back();
        std::memcpy(&src1[1], g.src.data(), g.src.size() - 1);
        std::vector<uint8_t> base1(dst1.size());
        base1[0] = g.dst.back();
        std::memcpy(&base1[1], g.dst.data(), g.dst.size() - 1);
        for (int alpha = -1; alpha < 256; alpha += (alpha < 0 ? 1 : step)) {
            SCOPED_TRACE(alpha < 0 ? std::string("keyed copy") : "alpha " + std::to_string(alpha));
            std::vector<uint8_t> painted = g.dst;
            dst1 = base1;
            const Rows fixed = g.At(g.src, painted, 0), general = g.At(src1, dst1, 1);
            ASSERT_TRUE(vexlet_paint::Aligned(fixed, l.f.bytes));
            ASSERT_FALSE(vexlet_paint::Aligned(general, l.f.bytes));
            const vexlet_paint::formats::FixedKernels& own =
                vexlet_paint::formats::kLayoutKernels[int(vexlet_paint::Identify(l.f))];
            const vexlet_paint::KernelSet& portable =
                vexlet_paint::Set(vexlet_kernels::Kernels::kPortable);
            if (alpha < 0) {
                own.copy(fixed, g.key);
                portable.Copy(l.f, general, g.key);
            } else {
                own.blend(fixed, g.key, unsigned(alpha));
                portable.Blend(l.f, general, g.key, unsigned(alpha));
            }
            ASSERT_EQ(std::memcmp(painted.data(), &dst1[1], painted.size() - 1), 0);
            // A low alpha may leave a 16-bit target as it was (its steps are 8 or 4 of 256); at
            // 32 bits it still clears the spare bits.
            if (alpha < 0 || alpha >= 32 || l.f.bytes == 4) {
                ASSERT_TRUE(painted != g.dst) << "painted nothing";
            }
        }
    }
}

TEST(FormatKernels, LeaveOtherRowsAndFormatsToTheGeneralPath) {
    uint8_t src[64] = {}, dst[64] = {};
    const Rows aligned{src, 16, dst, 16, 2, 2};
    struct {
        const char* what;
        Format f;
        Rows r;
    } cases[] = {
        {"BGR 565", {2, {0, 5, 11}, {3, 2, 3}}, aligned},
        {"RGB 444", {2, {8, 4, 0}, {4, 4, 4}}, aligned},
        {"RGBx 8888", {4, {24, 16, 8}, {0, 0, 0}}, aligned},
        {"16 bits, an odd source", kLayouts[0].f, {src + 1, 16, dst, 16, 2, 2}},
        {"16 bits, an odd target pitch", kLayouts[0].f, {src, 16, dst, 15, 2, 2}},
        {"32 bits, a target off a whole pixel", kLayouts[2].f, {src, 16, dst + 2, 16, 2, 2}},
        {"32 bits, a source pitch off a whole pixel", kLayouts[2].f, {src, 18, dst, 16, 2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const vexlet_paint::FormatId id = vexlet_paint::Identify(c.f);
        const bool known = vexlet_paint::Fixed(id);
        EXPECT_FALSE(known && vexlet_paint::Aligned(c.r, c.f.bytes));
        EXPECT_EQ(vexlet_paint::formats::kLayoutKernels[int(id)].copy != nullptr, known);
        EXPECT_EQ(vexlet_paint::formats::kLayoutKernels[int(id)].blend != nullptr, known);
    }
}

// Each known layout is found under its own id, and anything else under the general one of its
// width; each one's masks agree with its shifts and losses, which are all an SDL format is
// recognised by.
TEST(FormatKernels, EachLayoutHasOneId) {
    for (const vexlet_paint::KnownFormat& k : vexlet_paint::kKnownFormats) {
        EXPECT_EQ(vexlet_paint::Identify(k.format), k.id);
        EXPECT_TRUE(vexlet_paint::Paints(k.format, k.masks)) << int(k.id);
    }
    EXPECT_EQ(vexlet_paint::Identify({2, {0, 5, 11}, {3, 2, 3}}), vexlet_paint::FormatId::kOther16);
    EXPECT_EQ(vexlet_paint::Identify({4, {24, 16, 8}, {0, 0, 0}}),
              vexlet_paint::FormatId::kOther32);
}

}  // namespace
