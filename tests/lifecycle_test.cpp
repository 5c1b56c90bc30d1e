// Construction, loading, sharing and release of frame sheets.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Vexlet.h"
#include "VexletGroup.h"
#include "sdl_spy.h"
#include "surfaces.h"

using namespace testing_sdl;

namespace {

// Checks how a Vexlet takes, shares, replaces and releases its frame sheet, using the SDL spy's
// counts of surface releases as evidence. Helpers write BMP sheets to scratch paths, fill a sprite
// with marker values and print its fields as one string, so a test can compare a whole record
// before and after a call. Tests that count releases usually clear the spy just before the step
// they measure, because counts are kept by surface address and a new surface can land where a
// freed one stood. Sprites often sit in an inner scope, so that their destructors run before the
// final counts are read.
static_assert(!std::is_copy_constructible_v<Vexlet>, "a copy would free one sheet twice");
static_assert(!std::is_copy_assignable_v<Vexlet>, "an assignment would free one sheet twice");
static_assert(std::has_virtual_destructor_v<Vexlet>);

// Writes a 24-bit BMP of w x h pixels and returns its path.
std::string WriteSheet(const std::string& name, int w, int h) {
    SDL_Surface* s = MakeSurface(w, h, 24);
    // In the file each pixel has its own colour: red is the column, green the row, blue a constant
    // 7, so (3, 2) holds (3, 2, 7). This keeps the top-left pixel different from its neighbours,
    // which UseSheet relies on. Sizes above 256 would make colours repeat.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) PutPixel(s, x, y, SDL_MapRGB(s->format, x, y, 7));
    const std::string path = ScratchPath(name);
    // A non-fatal check, because a fatal one cannot return from a function that yields a value;
    // going on also lets the surface be freed after a failed save.
    EXPECT_EQ(SDL_SaveBMP(s, path.c_str()), 0) << SDL_GetError();
    SDL_FreeSurface(s);
    return path;
}

// Every field but the sheet pointers, so that "nothing changed" can be checked at once.
std::string Fields(const Vexlet& v) {
    // snprintf cuts the text at 511 characters instead of overrunning. If more fields are printed,
    // the text must still fit, or the last values would silently drop out of the comparisons.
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
    // The markers differ from one another, so a value copied into the wrong field shows too, and
    // the halves are exact in binary and print unchanged with %g. The shadow flag, both surface
    // pointers and the pixel and block sizes are left alone, so tests that need the flag raised do
    // it themselves.
    v.m_PosX = 1.5f, v.m_PosY = 2.5f, v.m_PosZ = 3.5f;
    v.Dest_X = 11, v.Dest_Y = 12, v.m_VelR = 4.5f, v.m_VelX = 5.5f, v.m_VelY = 6.5f;
    v.m_Frame = 13, v.m_NbFrame = 14, v.m_NbTotFrame = 15, v.m_Delay = 16;
    v.m_State = 17, v.m_Type = 18, v.m_Angle = 7.5f;
    v.m_ShadowOffsetX = 19, v.m_ShadowOffsetY = 20;
    v.m_ShadowValue = 21, v.m_ShadowAlpha = 22, v.m_AlphaValue = 23, v.m_ColorKey = 24;
    // Links are never followed, only stored.
    v.m_Next = reinterpret_cast<Vexlet*>(0x1000), v.m_Prev = reinterpret_cast<Vexlet*>(0x2000);
}

// Sets, field by field, the values Init gives: zero, false and null everywhere but the sheet,
// the shadow surface, the sizes and the shadow's alpha.
void Zero(Vexlet& v) {
    // m_ShadowAlpha is deliberately not touched: after Scramble and Zero it still holds 22, which
    // is what Init is expected to leave.
    v.m_PosX = v.m_PosY = v.m_PosZ = 0.0f;
    v.Dest_X = v.Dest_Y = 0;
    v.m_VelR = v.m_VelX = v.m_VelY = 0.0f;
    v.m_Frame = v.m_NbFrame = v.m_NbTotFrame = v.m_Delay = v.m_State = v.m_Type = 0;
    v.m_Angle = 0.0f;
    v.m_Shadowed = SDL_FALSE;
    v.m_ShadowOffsetX = v.m_ShadowOffsetY = 0;
    v.m_ShadowValue = v.m_AlphaValue = v.m_ColorKey = 0;
    v.m_Next = v.m_Prev = nullptr;
}

// The fields of a sprite without a sheet, as a new one must have them.
std::string EmptyFields() {
    // Writing markers and then zeros makes these fields independent of what the constructor did.
    // The surfaces, sizes and ownership still come from the constructor, so the test that uses
    // this string checks the pointers and ownership separately.
    Vexlet e;
    Scramble(e);
    Zero(e);
    // Zero keeps the alpha, so the 22 from Scramble has to be cleared here: a new sprite has 0,
    // unlike one reset by Init.
    e.m_ShadowAlpha = 0;
    return Fields(e);
}

class Lifecycle : public spy::Test {};

// Over memory that held no zeros, so that a field no constructor sets shows.
TEST_F(Lifecycle, NewSpriteStartsEmpty) {
    alignas(Vexlet) unsigned char storage[sizeof(Vexlet)];
    for (bool fromMissingFile : {false, true}) {
        SCOPED_TRACE(fromMissingFile ? "from a missing file" : "default");
        // Refilled on each round, otherwise the second constructor would run over the zeros left
        // by the first sprite and a forgotten field could pass.
        std::memset(storage, 0xa5, sizeof storage);
        Vexlet* v = fromMissingFile ? new (storage) Vexlet("/nonexistent/none.bmp", 8, 8, 1)
                                    : new (storage) Vexlet;
        EXPECT_EQ(OwnsSheet(*v), SDL_FALSE);
        EXPECT_EQ(v->m_Surface, nullptr);
        EXPECT_EQ(v->m_Shadow, nullptr);
        EXPECT_EQ(Fields(*v), EmptyFields());
        // Placement new leaves destruction to the caller; the byte array's own end of life would
        // not run it.
        v->~Vexlet();
    }
}

// Init resets everything it gives a value, whatever the fields held, and keeps the shadow's alpha.
TEST_F(Lifecycle, InitResetsTheRecord) {
    // Init is reached as a derived class would reach it, from inside a member function.
    struct Respawning : Vexlet {
        void Respawn() { Init(); }
    } v;
    Scramble(v);
    // Scramble skips this flag, and it is already false in a new sprite, so without this line its
    // reset could not be observed.
    v.m_Shadowed = SDL_TRUE;
    v.Respawn();
    Vexlet expected;
    Scramble(expected);
    Zero(expected);
    EXPECT_EQ(Fields(v), Fields(expected));
    EXPECT_EQ(v.m_ShadowAlpha, 22u);
}

TEST_F(Lifecycle, CreateLoadsConvertsAndResets) {
    const std::string path = WriteSheet("sheet96x64.bmp", 96, 64);
    Vexlet v;
    Scramble(v);
    v.m_Shadowed = SDL_TRUE;
    // A 96 x 64 sheet cut into 32 x 32 frames has 3 columns and 2 rows, hence 6 blocks. The same
    // number is expected in m_NbTotFrame.
    ASSERT_EQ(v.Create(path.c_str(), 32, 32, 6), SDL_TRUE);

    EXPECT_EQ(OwnsSheet(v), SDL_TRUE);
    ASSERT_NE(v.m_Surface, nullptr);
    // The file stores 24 bits per pixel, so the sheet's depth must come from the screen and not
    // from the file.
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
    // Related fields part ways here: a load clears m_VelX and m_VelY but keeps m_VelR, and clears
    // m_ShadowValue but keeps m_ShadowAlpha. Code that reloads a sprite must not count on the
    // whole record being reset.
    EXPECT_EQ(v.m_VelR, 4.5f);
    EXPECT_EQ(v.m_ShadowOffsetX, 19);
    EXPECT_EQ(v.m_ShadowOffsetY, 20);
    EXPECT_EQ(v.m_ShadowAlpha, 22u);
    // The stored number survives although the new surface carries no key, as the last check shows,
    // so after a load this field does not describe the sheet.
    EXPECT_EQ(v.m_ColorKey, 24u);
    // The shadow flag of a shadow that belonged to no sheet goes with the load.
    EXPECT_EQ(v.m_Shadowed, SDL_FALSE);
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
        // Set for the last case alone: the file is a valid BMP, so the failure comes after
        // loading, when the surface is converted to the screen's format.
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
        // Each failure is tried on an empty sprite and on a loaded one; the second shows that the
        // old sheet is not given up before the new one is ready.
        for (bool loadedBefore : {false, true}) {
            SCOPED_TRACE(loadedBefore ? "sprite had a sheet" : "sprite had none");
            Vexlet v;
            if (loadedBefore) {
                ASSERT_EQ(v.Create(good.c_str(), 32, 32, 2), SDL_TRUE);
            }
            // Comes after the load, which would have reset many of the markers.
            Scramble(v);
            const std::string before = Fields(v);
            // The spy is not cleared here, so the count is compared with its value just before the
            // call.
            const int freesBefore = spy::state().frees[v.m_Surface];
            spy::state().failDisplayFormat = c.failConversion;
            EXPECT_EQ(v.Create(c.file, 8, 8, 1), SDL_FALSE);
            // Cleared at once, because the next round may need a successful load to set up its
            // sprite.
            spy::state().failDisplayFormat = false;
            EXPECT_EQ(Fields(v), before);
            if (loadedBefore) {
                EXPECT_EQ(spy::state().frees[v.m_Surface], freesBefore);
            }
        }
    }
}

// Frames that hold no pixel, or do not fit in the sheet once, could never be drawn: refused with
// the sizes named, and the sprite as it was, with or without a sheet before.
TEST_F(Lifecycle, CreateRefusesFramesThatCanNeverDraw) {
    const std::string path = WriteSheet("Voiture2.bmp", 64, 32);
    const std::string small = WriteSheet("small.bmp", 16, 16);
    const std::string sheet64x32 = path + " is 64 x 32 pixels, smaller than one frame of ";
    const struct {
        const std::string* file;
        int w, h;
        std::string says;
    } cases[] = {
        {&path, 0, 32, path + ": frames of 0 x 32 pixels hold no pixel"},
        {&path, 32, 0, path + ": frames of 32 x 0 pixels hold no pixel"},
        {&path, -32, 32, path + ": frames of -32 x 32 pixels hold no pixel"},
        {&path, 32, -1, path + ": frames of 32 x -1 pixels hold no pixel"},
        {&path, 65, 32, sheet64x32 + "65 x 32"},
        {&path, 32, 33, sheet64x32 + "32 x 33"},
        {&path, 400, 400, sheet64x32 + "400 x 400"},
        {&small, 32, 32, small + " is 16 x 16 pixels, smaller than one frame of 32 x 32"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        for (bool loadedBefore : {false, true}) {
            Vexlet v;
            if (loadedBefore) {
                ASSERT_EQ(v.Create(path.c_str(), 32, 32, 2), SDL_TRUE);
            }
            Scramble(v);
            const std::string before = Fields(v);
            spy::Reset();
            EXPECT_EQ(v.Create(c.file->c_str(), c.w, c.h, 1), SDL_FALSE);
            EXPECT_EQ(SDL_GetError(), c.says);
            EXPECT_EQ(Fields(v), before);
            EXPECT_EQ(spy::state().frees[v.m_Surface], 0);
        }
    }
    // A frame as large as the sheet fits.
    Vexlet whole;
    EXPECT_EQ(whole.Create(path.c_str(), 64, 32, 1), SDL_TRUE) << SDL_GetError();
}

// num is taken as given, beyond the frames the sheet holds; those frames draw nothing.
TEST_F(Lifecycle, MoreFramesThanTheSheetHoldsAreAccepted) {
    const std::string path = WriteSheet("two.bmp", 64, 32);
    Vexlet v;
    ASSERT_EQ(v.Create(path.c_str(), 32, 32, 24), SDL_TRUE);
    EXPECT_EQ(v.m_NbTotFrame, 24);
    SDL_Surface* target = MakeSurface(64, 64, 32);
    for (int frame : {1, 2, 23}) {
        SCOPED_TRACE(frame);
        Fill(target, 0x010203);
        v.m_Frame = frame;
        v.Draw(target, 0, 0);
        const bool drawn = GetPixel(target, 5, 5) != 0x010203u;
        EXPECT_EQ(drawn, frame < 2);
    }
    SDL_FreeSurface(target);
}

TEST_F(Lifecycle, ConstructorFromMissingFileLeavesNoSheet) {
    // A constructor returns no status, so a null m_Surface is how the caller learns that loading
    // failed.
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
        // The addresses must differ because the old sheet is still held while the new one is
        // loaded.
        EXPECT_NE(v.m_Surface, first);
        EXPECT_EQ(v.m_PixelWidth, 32);
        EXPECT_EQ(spy::state().frees[first], 1);
        // From here the variable stands for the second sheet, whose single release is expected
        // from the destructor at the end of the scope.
        first = v.m_Surface;
        spy::Reset();
    }
    EXPECT_EQ(spy::state().frees[first], 1);
}

TEST_F(Lifecycle, SharerCopiesTheFrameSizeAndNothingElse) {
    const std::string path = WriteSheet("shared.bmp", 96, 64);
    // The sheet has room for 6 frames of this size, yet 24 is passed and later expected in
    // m_BlockNum: the count is taken as given, not worked out from the sheet.
    Vexlet owner(path.c_str(), 32, 32, 24);
    owner.SetPos(5.0f, 6.0f);
    owner.m_Frame = 4;
    Vexlet sharer(&owner);
    EXPECT_EQ(sharer.m_Surface, owner.m_Surface);
    EXPECT_EQ(OwnsSheet(sharer), SDL_FALSE);
    EXPECT_EQ(sharer.m_BlockWidth, 32);
    EXPECT_EQ(sharer.m_BlockHeight, 32);
    EXPECT_EQ(sharer.m_BlockNum, 24);
    // Differs from a load from a file, where this field receives the block count; a sharer must
    // set its own animation length.
    EXPECT_EQ(sharer.m_NbTotFrame, 0);
    EXPECT_EQ(sharer.m_PixelWidth, 96);
    EXPECT_EQ(sharer.m_PixelHeight, 64);
    EXPECT_EQ(sharer.m_PosX, 0.0f);
    EXPECT_EQ(sharer.m_Frame, 0);
}

// Uses a sprite's sheet the ways that read its pixels and its format.
void UseSheet(Vexlet& v) {
    // Takes the top-left pixel as the key. The frame therefore needs some pixel of another colour,
    // or the hit test below would find nothing opaque.
    v.SetColorKey();
    EXPECT_EQ(v.InitShadow(2, 2, 100, 128), SDL_TRUE);
    SDL_Surface* target = MakeSurface(64, 64, 32);
    v.Draw(target, 0, 0);
    SDL_FreeSurface(target);
    // The probe starts at (0, 0) on the same sheet, so v must lie close enough to the origin to
    // overlap it. The probe also holds the sheet until this function returns, so counts should be
    // read afterwards.
    Vexlet probe(&v);
    EXPECT_EQ(v.SpriteHitPixel(&probe), SDL_TRUE);
}

// Three sprites on one sheet (a loads it, b shares a, c shares b), destroyed in every order: the
// sheet stays usable until the last goes, and goes exactly then.
TEST_F(Lifecycle, SharedSheetLivesUntilItsLastUserGoes) {
    const std::string path = WriteSheet("shared.bmp", 64, 32);
    // Starts sorted because next_permutation stops after the last ordering; from 0, 1, 2 it visits
    // all 6.
    int order[] = {0, 1, 2};
    do {
        SCOPED_TRACE(::testing::Message() << "order " << order[0] << order[1] << order[2]);
        spy::Reset();
        Vexlet* v[3];
        v[0] = new Vexlet(path.c_str(), 32, 32, 2);
        v[1] = new Vexlet(v[0]);
        v[2] = new Vexlet(v[1]);
        SDL_Surface* sheet = v[0]->m_Surface;
        ASSERT_NE(sheet, nullptr);
        // One reference for each sprite, including the one that shares from a sharer.
        EXPECT_EQ(sheet->refcount, 3);
        for (int i = 0; i < 3; ++i) {
            delete v[order[i]];
            v[order[i]] = nullptr;
            for (Vexlet* left : v)
                if (left) UseSheet(*left);
            // For order 2, 0, 1 the counts after each deletion are 0, 0 and 1. The pointer serves
            // merely as a lookup key here, so it can be used after the surface is gone.
            EXPECT_EQ(spy::state().gone[sheet], i == 2 ? 1 : 0);
        }
    } while (std::next_permutation(order, order + 3));
}

// The owner lets go of the sheet in each way there is while a sharer still draws from it.
TEST_F(Lifecycle, OwnerMovingOnLeavesTheSharersSheet) {
    const std::string a = WriteSheet("red.bmp", 64, 32);
    const std::string b = WriteSheet("blue.bmp", 32, 32);
    Vexlet other(b.c_str(), 16, 16, 4);
    enum Way { kDestroyed, kReloaded, kSharesAnother, kSharesTheSharer };
    const struct {
        const char* what;
        Way way;
    } ways[] = {{"destroyed", kDestroyed},
                {"re-created from a file", kReloaded},
                {"sharing another sprite's sheet", kSharesAnother},
                {"sharing the sharer", kSharesTheSharer}};
    for (const auto& w : ways) {
        SCOPED_TRACE(w.what);
        spy::Reset();
        auto* player = new Vexlet(a.c_str(), 32, 32, 2);
        SDL_Surface* sheet = player->m_Surface;
        {
            // Lives in an inner scope so that it goes before the counts below, leaving player as
            // the one possible holder.
            Vexlet ghost(player);
            switch (w.way) {
            // The null marks the sprite as gone for the checks below, and makes the later delete
            // harmless.
            case kDestroyed: delete player, player = nullptr; break;
            case kReloaded: ASSERT_EQ(player->Create(b.c_str(), 16, 16, 4), SDL_TRUE); break;
            case kSharesAnother: ASSERT_EQ(player->Create(&other), SDL_TRUE); break;
            case kSharesTheSharer: ASSERT_EQ(player->Create(&ghost), SDL_TRUE); break;
            }
            UseSheet(ghost);
            EXPECT_EQ(ghost.m_Surface, sheet);
            EXPECT_EQ(spy::state().gone[sheet], 0);
            if (player) UseSheet(*player);
        }
        // True just for the sprite that shared from its own sharer: it ends on the sheet it began
        // with, so the sheet survives the ghost and goes with player. In the other three ways the
        // ghost was the last holder.
        const bool playerStillOnIt = player && player->m_Surface == sheet;
        EXPECT_EQ(spy::state().gone[sheet], playerStillOnIt ? 0 : 1);
        delete player;
        EXPECT_EQ(spy::state().gone[sheet], 1);
    }
}

TEST_F(Lifecycle, SharingItsOwnSheetKeepsItAndItsOrigin) {
    const std::string path = WriteSheet("own.bmp", 32, 32);
    Vexlet v(path.c_str(), 32, 32, 1);
    SDL_Surface* mine = v.m_Surface;
    Vexlet sharer(&v);
    // Both calls name the sheet v already holds, so the reference count must end where it began,
    // at 2: one for v and one for the sharer. v must also still count as the sprite that loaded
    // it.
    ASSERT_EQ(v.Create(&v), SDL_TRUE);
    ASSERT_EQ(v.Create(&sharer), SDL_TRUE);
    EXPECT_EQ(OwnsSheet(v), SDL_TRUE);
    EXPECT_EQ(OwnsSheet(sharer), SDL_FALSE);
    EXPECT_EQ(mine->refcount, 2);
    EXPECT_EQ(spy::state().gone[mine], 0);
    UseSheet(v);
}

// A surface that the caller puts in m_Surface stays the caller's; the sheet the sprite loaded
// still goes with the sprite.
TEST_F(Lifecycle, ASurfaceAssignedByHandIsNeverFreedByTheSprite) {
    const std::string path = WriteSheet("loaded.bmp", 32, 32);
    SDL_Surface* mine = MakeSurface(32, 32, 32);
    Fill(mine, 0x445566);
    // Gives the corner its own colour. UseSheet keys on that pixel, and in a uniform surface it
    // would make the whole frame transparent.
    PutPixel(mine, 0, 0, 0);
    SDL_Surface* loaded;
    {
        Vexlet v(path.c_str(), 32, 32, 1);
        loaded = v.m_Surface;
        // The loaded sheet has to be remembered apart from m_Surface, since this assignment
        // overwrites the public pointer and the sheet must still be released later.
        v.m_Surface = mine;
        UseSheet(v);
        // Drops whatever UseSheet and its probe added to the counts, leaving the destructor's own
        // releases.
        spy::Reset();
    }
    EXPECT_EQ(spy::state().frees[mine], 0);
    EXPECT_EQ(mine->refcount, 1);
    EXPECT_EQ(spy::state().gone[loaded], 1);
    SDL_FreeSurface(mine);
    EXPECT_EQ(spy::state().gone[mine], 1);
}

// A sprite built before SDL_Init (a global) or used after SDL_Quit has no format to convert to.
TEST_F(Lifecycle, CreateWithoutAVideoModeFails) {
    const std::string path = WriteSheet("early.bmp", 32, 32);
    SDL_Quit();
    {
        Vexlet v(path.c_str(), 32, 32, 1);
        EXPECT_EQ(v.m_Surface, nullptr);
    }
    // Starting the video subsystem sets no mode, so this separates "not started" from "started
    // without a screen format".
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    Vexlet v;
    EXPECT_EQ(v.Create(path.c_str(), 32, 32, 1), SDL_FALSE);  // started, but no mode yet
    EXPECT_EQ(SDL_GetError(), path +
                                  ": no video mode is set, so there is no format to convert the "
                                  "sheet to");
    ASSERT_NE(SetVideoDepth(32), nullptr) << SDL_GetError();
    EXPECT_EQ(v.Create(path.c_str(), 32, 32, 1), SDL_TRUE);
}

TEST_F(Lifecycle, CreateFromSpriteKeepsEverythingButTheSheet) {
    const std::string path = WriteSheet("keep.bmp", 64, 64);
    Vexlet owner(path.c_str(), 16, 16, 16);
    Vexlet v;
    Scramble(v);
    // Unlike a load from a file, sharing leaves position, frame, links and even m_NbTotFrame (15
    // from Scramble) as they were.
    ASSERT_EQ(v.Create(&owner), SDL_TRUE);
    Vexlet expected;
    Scramble(expected);
    // Borrowed by hand to build the expected record; a sprite does not release a surface assigned
    // this way, so the owner's sheet is unaffected.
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
    // A sprite without a sheet is refused just like a null pointer, before any field is written.
    EXPECT_EQ(v.Create(&empty), SDL_FALSE);
    EXPECT_EQ(Fields(v), before);
}

TEST_F(Lifecycle, ReloadDropsTheShadowOfTheEarlierSheet) {
    const std::string a = WriteSheet("a.bmp", 64, 32);
    const std::string b = WriteSheet("b.bmp", 32, 32);
    Vexlet v(a.c_str(), 32, 32, 2);
    ASSERT_EQ(v.InitShadow(3, 4, 100, 90), SDL_TRUE);
    // Saved now because the reload sets the member to null.
    SDL_Surface* shadow = v.m_Shadow;
    spy::Reset();
    ASSERT_EQ(v.Create(b.c_str(), 32, 32, 1), SDL_TRUE);
    EXPECT_EQ(v.m_Shadow, nullptr);
    EXPECT_EQ(v.m_Shadowed, SDL_FALSE);
    EXPECT_EQ(spy::state().gone[shadow], 1);
    EXPECT_EQ(v.m_ShadowOffsetX, 3);  // the settings stay for the next InitShadow
    EXPECT_EQ(v.m_ShadowAlpha, 90u);
    SDL_Surface* target = MakeSurface(64, 64, 32);
    Fill(target, 0x010203);
    v.SetPos(10.0f, 10.0f);
    v.Draw(target, 0, 0);
    // Drawn at (10, 10), a 32-pixel frame covers 10 to 41 on both axes. The pixel at (43, 43) is
    // outside it but inside a shadow shifted by (3, 4), which would cover 13 to 44 across and 14
    // to 45 down.
    EXPECT_EQ(GetPixel(target, 10 + 32 + 1, 10 + 32 + 1), 0x010203u) << "no shadow is drawn";
    SDL_FreeSurface(target);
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

// A derived class that calls Init to respawn its sprite: the sprite keeps its sheet, shadow
// surface, mask and groups, and lets go of all of them, and of its groups, when destroyed (ASan and
// the spy see any leak or use after free).
TEST_F(Lifecycle, InitRespawnsASpriteThatKeepsItsSheetAndGroups) {
    struct Respawning : Vexlet {
        using Vexlet::Vexlet;
        void Respawn() { Init(); }
    };
    const std::string a = WriteSheet("respawn.bmp", 64, 32);
    // Declared before the scope so that it outlives its sprites; they must take themselves out of
    // it when destroyed.
    VexletGroup group;
    SDL_Surface* sheet;
    SDL_Surface* shadow;
    {
        Respawning v(a.c_str(), 32, 32, 2);
        ASSERT_NE(v.m_Surface, nullptr);
        ASSERT_EQ(v.InitShadow(3, 3, 100, 90), SDL_TRUE);
        ASSERT_EQ(v.BuildMask(), SDL_TRUE);
        group.Add(&v);
        sheet = v.m_Surface;
        shadow = v.m_Shadow;
        spy::Reset();  // earlier surfaces may have stood at these addresses
        v.SetPos(40.0f, 12.0f);
        v.m_Frame = 1;
        v.Respawn();
        EXPECT_EQ(v.m_PosX, 0.0f);
        EXPECT_EQ(v.m_Frame, 0);
        // The flag is lowered while the shadow surface stays attached, so release of that surface
        // cannot depend on the flag.
        EXPECT_EQ(v.m_Shadowed, SDL_FALSE);
        EXPECT_EQ(v.m_Surface, sheet);
        EXPECT_EQ(v.m_Shadow, shadow);
        EXPECT_EQ(v.m_BlockWidth, 32);
        EXPECT_EQ(v.m_PixelWidth, 64);
        EXPECT_EQ(v.m_ShadowAlpha, 90u);
        EXPECT_EQ(group.Size(), 1);
        // Starts at (0, 0), where Respawn has put v as well, so the group reports one pair. Had v
        // stayed at (40, 12), its 32-pixel frame would have missed this one.
        Vexlet other(&v);
        group.Add(&other);
        std::vector<std::pair<Vexlet*, Vexlet*>> pairs;
        group.Hits(pairs);
        EXPECT_EQ(pairs.size(), 1u);
        EXPECT_EQ(spy::state().gone[sheet], 0);
    }
    EXPECT_EQ(group.Size(), 0) << "both left the group";
    std::vector<std::pair<Vexlet*, Vexlet*>> pairs;
    group.Hits(pairs);
    EXPECT_TRUE(pairs.empty());
    EXPECT_EQ(spy::state().gone[sheet], 1);
    EXPECT_EQ(spy::state().gone[shadow], 1);
}

TEST(Min, ReturnsTheSmallerSigned) {
    struct {
        // The mixed signs catch an unsigned comparison, which would give 2 for -3 and 2. The
        // extreme pair catches a minimum found by subtraction, since INT32_MIN - INT32_MAX
        // overflows.
        int a, b, expected;
    } cases[] = {{5, 5, 5}, {-3, 2, -3}, {7, -1, -1}, {INT32_MIN, INT32_MAX, INT32_MIN}};
    Vexlet v;
    for (const auto& c : cases) EXPECT_EQ(v.min(c.a, c.b), c.expected) << c.a << ", " << c.b;
}

}  // namespace
