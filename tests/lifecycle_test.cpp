// Construction, loading, sharing and release of frame sheets.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <type_traits>

#include "Vexlet.h"
#include "sdl_spy.h"
#include "surfaces.h"

using namespace testing_sdl;

namespace {

static_assert(!std::is_copy_constructible_v<Vexlet>, "a copy would free one sheet twice");
static_assert(!std::is_copy_assignable_v<Vexlet>, "an assignment would free one sheet twice");
static_assert(std::has_virtual_destructor_v<Vexlet>);

// Writes a 24-bit BMP of w x h pixels and returns its path.
std::string WriteSheet(const std::string& name, int w, int h) {
    SDL_Surface* s = MakeSurface(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) PutPixel(s, x, y, SDL_MapRGB(s->format, x, y, 7));
    const std::string path = ScratchPath(name);
    EXPECT_EQ(SDL_SaveBMP(s, path.c_str()), 0) << SDL_GetError();
    SDL_FreeSurface(s);
    return path;
}

// Every field but the sheet pointers, so that "nothing changed" can be checked at once.
std::string Fields(const Vexlet& v) {
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "%d %g %g %g %d %d %g %g %g %d %d %d %d %d %d %g %d %p %p %d %d %d %d %d %d %d "
                  "%u %u %u %u %p %p",
                  OwnsSheet(v), v.m_PosX, v.m_PosY, v.m_PosZ, v.Dest_X, v.Dest_Y, v.m_VelR,
                  v.m_VelX, v.m_VelY, v.m_Frame, v.m_NbFrame, v.m_NbTotFrame, v.m_Delay, v.m_State,
                  v.m_Type, v.m_Angle, v.m_Shadowed, static_cast<void*>(v.m_Surface),
                  static_cast<void*>(v.m_Shadow), v.m_PixelWidth, v.m_PixelHeight, v.m_BlockWidth,
                  v.m_BlockHeight, v.m_BlockNum, v.m_ShadowOffsetX, v.m_ShadowOffsetY,
                  v.m_ShadowValue, v.m_ShadowAlpha, v.m_AlphaValue, v.m_ColorKey,
                  static_cast<void*>(v.m_Next), static_cast<void*>(v.m_Prev));
    return buf;
}

// Gives every field a value that no operation would write.
void Scramble(Vexlet& v) {
    v.m_PosX = 1.5f, v.m_PosY = 2.5f, v.m_PosZ = 3.5f;
    v.Dest_X = 11, v.Dest_Y = 12, v.m_VelR = 4.5f, v.m_VelX = 5.5f, v.m_VelY = 6.5f;
    v.m_Frame = 13, v.m_NbFrame = 14, v.m_NbTotFrame = 15, v.m_Delay = 16;
    v.m_State = 17, v.m_Type = 18, v.m_Angle = 7.5f;
    v.m_ShadowOffsetX = 19, v.m_ShadowOffsetY = 20;
    v.m_ShadowValue = 21, v.m_ShadowAlpha = 22, v.m_AlphaValue = 23, v.m_ColorKey = 24;
    // Links are never followed, only stored.
    v.m_Next = reinterpret_cast<Vexlet*>(0x1000), v.m_Prev = reinterpret_cast<Vexlet*>(0x2000);
}

class Lifecycle : public spy::Test {};

TEST_F(Lifecycle, NewSpriteStartsEmpty) {
    Vexlet v;
    EXPECT_EQ(OwnsSheet(v), SDL_FALSE);
    EXPECT_EQ(v.m_Surface, nullptr);
    EXPECT_EQ(v.m_Shadow, nullptr);
    EXPECT_EQ(v.m_Shadowed, SDL_FALSE);
    EXPECT_EQ(Fields(v), Fields(Vexlet()));
    EXPECT_EQ(v.m_PosX, 0.0f);
    EXPECT_EQ(v.m_Frame, 0);
    EXPECT_EQ(v.m_ColorKey, 0u);
    EXPECT_EQ(v.m_Next, nullptr);
}

TEST_F(Lifecycle, CreateLoadsConvertsAndResets) {
    const std::string path = WriteSheet("sheet96x64.bmp", 96, 64);
    Vexlet v;
    Scramble(v);
    v.m_Shadowed = SDL_TRUE;  // survives Create; no shadow is drawn without a surface anyway
    ASSERT_EQ(v.Create(path.c_str(), 32, 32, 6), SDL_TRUE);

    EXPECT_EQ(OwnsSheet(v), SDL_TRUE);
    ASSERT_NE(v.m_Surface, nullptr);
    EXPECT_EQ(v.m_Surface->format->BitsPerPixel, SDL_GetVideoSurface()->format->BitsPerPixel);
    EXPECT_EQ(v.m_PixelWidth, 96);
    EXPECT_EQ(v.m_PixelHeight, 64);
    EXPECT_EQ(v.m_BlockWidth, 32);
    EXPECT_EQ(v.m_BlockHeight, 32);
    EXPECT_EQ(v.m_BlockNum, 6);
    EXPECT_EQ(v.m_NbTotFrame, 6);
    // Reset by the load:
    EXPECT_EQ(v.m_PosX, 0.0f);
    EXPECT_EQ(v.m_PosY, 0.0f);
    EXPECT_EQ(v.m_PosZ, 0.0f);
    EXPECT_EQ(v.m_VelX, 0.0f);
    EXPECT_EQ(v.m_VelY, 0.0f);
    EXPECT_EQ(v.m_Frame, 0);
    EXPECT_EQ(v.m_NbFrame, 0);
    EXPECT_EQ(v.m_Delay, 0);
    EXPECT_EQ(v.m_State, 0);
    EXPECT_EQ(v.m_Type, 0);
    EXPECT_EQ(v.m_Angle, 0.0f);
    EXPECT_EQ(v.m_Next, nullptr);
    EXPECT_EQ(v.m_Prev, nullptr);
    EXPECT_EQ(v.m_ShadowValue, 0u);
    EXPECT_EQ(v.m_AlphaValue, 0u);
    // Kept:
    EXPECT_EQ(v.Dest_X, 11);
    EXPECT_EQ(v.Dest_Y, 12);
    EXPECT_EQ(v.m_VelR, 4.5f);
    EXPECT_EQ(v.m_ShadowOffsetX, 19);
    EXPECT_EQ(v.m_ShadowOffsetY, 20);
    EXPECT_EQ(v.m_ShadowAlpha, 22u);
    EXPECT_EQ(v.m_ColorKey, 24u);
    EXPECT_EQ(v.m_Shadowed, SDL_TRUE);
    // No key is set by the load.
    EXPECT_EQ(v.m_Surface->flags & SDL_SRCCOLORKEY, 0u);
}

TEST_F(Lifecycle, FailedCreateChangesNothing) {
    const std::string good = WriteSheet("good.bmp", 64, 32);
    const std::string dir = ScratchPath("a-directory.bmp");
    mkdir(dir.c_str(), 0700);
    const std::string garbage = ScratchPath("garbage.bmp");
    if (FILE* f = std::fopen(garbage.c_str(), "wb")) {
        std::fputs("BM but nothing a loader can use", f);
        std::fclose(f);
    }
    struct Case {
        const char* what;
        const char* file;
        bool failConversion;
    } cases[] = {
        {"null name", nullptr, false},
        {"missing file", "/nonexistent/none.bmp", false},
        {"directory", dir.c_str(), false},
        {"not a BMP", garbage.c_str(), false},
        {"conversion fails", good.c_str(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool loadedBefore : {false, true}) {
            SCOPED_TRACE(loadedBefore ? "sprite had a sheet" : "sprite had none");
            Vexlet v;
            if (loadedBefore) {
                ASSERT_EQ(v.Create(good.c_str(), 32, 32, 2), SDL_TRUE);
            }
            Scramble(v);
            const std::string before = Fields(v);
            const int freesBefore = spy::state().frees[v.m_Surface];
            spy::state().failDisplayFormat = c.failConversion;
            EXPECT_EQ(v.Create(c.file, 8, 8, 1), SDL_FALSE);
            spy::state().failDisplayFormat = false;
            EXPECT_EQ(Fields(v), before);
            if (loadedBefore) {
                EXPECT_EQ(spy::state().frees[v.m_Surface], freesBefore);
            }
        }
    }
}

TEST_F(Lifecycle, ConstructorFromMissingFileLeavesNoSheet) {
    Vexlet v("/nonexistent/Voiture2.bmp", 32, 32, 24);
    EXPECT_EQ(OwnsSheet(v), SDL_FALSE);
    EXPECT_EQ(v.m_Surface, nullptr);
}

TEST_F(Lifecycle, ReloadReleasesTheEarlierSheetOnce) {
    const std::string a = WriteSheet("a.bmp", 64, 32);
    const std::string b = WriteSheet("b.bmp", 32, 32);
    SDL_Surface* first = nullptr;
    {
        Vexlet v(a.c_str(), 32, 32, 2);
        first = v.m_Surface;
        ASSERT_NE(first, nullptr);
        spy::Reset();
        ASSERT_EQ(v.Create(b.c_str(), 32, 32, 1), SDL_TRUE);
        EXPECT_NE(v.m_Surface, first);
        EXPECT_EQ(v.m_PixelWidth, 32);
        EXPECT_EQ(spy::state().frees[first], 1);
        first = v.m_Surface;
        spy::Reset();
    }
    EXPECT_EQ(spy::state().frees[first], 1);
}

TEST_F(Lifecycle, SharedSheetIsReleasedOnlyByItsOwner) {
    const std::string path = WriteSheet("shared.bmp", 96, 64);
    auto* owner = new Vexlet(path.c_str(), 32, 32, 24);
    owner->SetPos(5.0f, 6.0f);
    owner->m_Frame = 4;
    SDL_Surface* sheet = owner->m_Surface;
    ASSERT_NE(sheet, nullptr);

    auto* sharer = new Vexlet(owner);
    EXPECT_EQ(sharer->m_Surface, sheet);
    EXPECT_EQ(OwnsSheet(*sharer), SDL_FALSE);
    EXPECT_EQ(sharer->m_BlockWidth, 32);
    EXPECT_EQ(sharer->m_BlockHeight, 32);
    EXPECT_EQ(sharer->m_BlockNum, 24);
    EXPECT_EQ(sharer->m_NbTotFrame, 0);
    EXPECT_EQ(sharer->m_PixelWidth, 96);
    EXPECT_EQ(sharer->m_PixelHeight, 64);
    EXPECT_EQ(sharer->m_PosX, 0.0f);
    EXPECT_EQ(sharer->m_Frame, 0);

    delete sharer;
    EXPECT_EQ(spy::state().frees[sheet], 0);
    delete owner;
    EXPECT_EQ(spy::state().frees[sheet], 1);
}

TEST_F(Lifecycle, CreateFromSpriteKeepsEverythingButTheSheet) {
    const std::string path = WriteSheet("keep.bmp", 64, 64);
    Vexlet owner(path.c_str(), 16, 16, 16);
    Vexlet v;
    Scramble(v);
    ASSERT_EQ(v.Create(&owner), SDL_TRUE);
    Vexlet expected;
    Scramble(expected);
    expected.m_Surface = owner.m_Surface;
    expected.m_PixelWidth = 64, expected.m_PixelHeight = 64;
    expected.m_BlockWidth = 16, expected.m_BlockHeight = 16, expected.m_BlockNum = 16;
    EXPECT_EQ(Fields(v), Fields(expected));
}

TEST_F(Lifecycle, CreateFromNothingChangesNothing) {
    Vexlet empty;
    Vexlet v;
    Scramble(v);
    const std::string before = Fields(v);
    EXPECT_EQ(v.Create(static_cast<Vexlet*>(nullptr)), SDL_FALSE);
    EXPECT_EQ(v.Create(&empty), SDL_FALSE);
    EXPECT_EQ(Fields(v), before);
}

TEST_F(Lifecycle, SharingGivesUpAnOwnedSheetButNotItsOwn) {
    const std::string path = WriteSheet("own.bmp", 32, 32);
    Vexlet other(path.c_str(), 32, 32, 1);
    SDL_Surface* mine;
    {
        Vexlet v(path.c_str(), 32, 32, 1);
        mine = v.m_Surface;
        ASSERT_EQ(v.Create(&v), SDL_TRUE);  // its own sheet: still owned, not freed
        EXPECT_EQ(OwnsSheet(v), SDL_TRUE);
        EXPECT_EQ(spy::state().frees[mine], 0);
        ASSERT_EQ(v.Create(&other), SDL_TRUE);  // another sheet: the owned one is released
        EXPECT_EQ(spy::state().frees[mine], 1);
        EXPECT_EQ(OwnsSheet(v), SDL_FALSE);
    }
    EXPECT_EQ(spy::state().frees[other.m_Surface], 0);
}

TEST_F(Lifecycle, DestructorReleasesTheShadow) {
    SDL_Surface* shadow;
    {
        SheetSprite v(MakeSurface(8, 8, 32), 8, 8);
        ASSERT_EQ(v.InitShadow(1, 1, 100, 128), SDL_TRUE);
        shadow = v.m_Shadow;
    }
    EXPECT_EQ(spy::state().frees[shadow], 1);
}

TEST(Min, ReturnsTheSmallerSigned) {
    struct {
        int a, b, expected;
    } cases[] = {{5, 5, 5}, {-3, 2, -3}, {7, -1, -1}, {INT32_MIN, INT32_MAX, INT32_MIN}};
    Vexlet v;
    for (const auto& c : cases) EXPECT_EQ(v.min(c.a, c.b), c.expected) << c.a << ", " << c.b;
}

}  // namespace
