// The car's generated frame sheet: layout, key, hard edges and headings.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "surfaces.h"

namespace {

using testing_sdl::GetPixel;

class CarSheet : public ::testing::Test {
protected:
    void SetUp() override {
        sheet_ = SDL_LoadBMP(VEXLET_CAR_SHEET);
        ASSERT_NE(sheet_, nullptr) << SDL_GetError();
        key_ = Colour(0, 0);
    }
    void TearDown() override { SDL_FreeSurface(sheet_); }

    // As 0xRRGGBB, whatever order the loaded pixels keep their bytes in.
    Uint32 Colour(int x, int y) const {
        Uint8 r, g, b;
        SDL_GetRGB(GetPixel(sheet_, x, y), sheet_->format, &r, &g, &b);
        return Uint32(r) << 16 | g << 8 | b;
    }
    Uint32 At(int frame, int x, int y) const {
        return Colour(frame % 6 * 32 + x, frame / 6 * 32 + y);
    }
    static Uint16 To565(Uint32 rgb) {
        return Uint16(((rgb >> 19 & 0x1f) << 11) | ((rgb >> 10 & 0x3f) << 5) | (rgb >> 3 & 0x1f));
    }

    SDL_Surface* sheet_ = nullptr;
    Uint32 key_ = 0;
};

TEST_F(CarSheet, HoldsTwentyFourFramesIn24Bits) {
    EXPECT_EQ(sheet_->format->BitsPerPixel, 24);
    EXPECT_GE(sheet_->w / 32 * (sheet_->h / 32), 24);
    EXPECT_EQ(sheet_->w / 32, 6);  // the layout the tests read frames by
}

TEST_F(CarSheet, EdgesAreHardAndNoColourBecomesTheKey) {
    std::set<Uint32> colours;
    for (int y = 0; y < sheet_->h; ++y)
        for (int x = 0; x < sheet_->w; ++x) {
            const Uint32 c = Colour(x, y);
            colours.insert(c);
            if (c != key_) {
                ASSERT_NE(To565(c), To565(key_)) << x << "," << y;
            }
        }
    // A handful of flat colours: nothing blends into the key.
    EXPECT_LE(colours.size(), 12u);
}

TEST_F(CarSheet, AnimationFramesDifferAndHeadlightsPointTheWay) {
    const Uint32 headlight = 0xffeb6e;  // the car's only yellow
    for (int heading = 0; heading < 8; ++heading) {
        SCOPED_TRACE(::testing::Message() << "heading " << heading);
        for (int a = 0; a < 3; ++a)
            for (int b = a + 1; b < 3; ++b) {
                int differ = 0;
                for (int y = 0; y < 32; ++y)
                    for (int x = 0; x < 32; ++x)
                        differ += At(3 * heading + a, x, y) != At(3 * heading + b, x, y);
                EXPECT_GE(differ, 4) << "frames " << a << " and " << b;
            }
        double sx = 0, sy = 0;
        int n = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (At(3 * heading, x, y) == headlight) sx += x + 0.5 - 16, sy += y + 0.5 - 16, ++n;
        ASSERT_GT(n, 0);
        // Clockwise from straight up, as the heading numbers go.
        const double seen = std::atan2(sx, -sy) * 180.0 / M_PI;
        double diff = std::fmod(seen - heading * 45.0 + 540.0, 360.0) - 180.0;
        EXPECT_LT(std::fabs(diff), 10.0) << "headlights at " << seen << " degrees";
    }
}

}  // namespace
