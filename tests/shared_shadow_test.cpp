// A shadow drawn by several sprites of one sheet: ShareShadow, its references and what it draws.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Vexlet.h"
#include "sdl_spy.h"
#include "surfaces.h"

using namespace testing_sdl;

namespace {

class SharedShadow : public spy::Test {
protected:
    void SetUp() override {
        spy::Test::SetUp();
        // Two frames of 8 x 8 on a magenta key, each with a different opaque shape.
        SDL_Surface* s = MakeSurface(16, 8, 24);
        Fill(s, SDL_MapRGB(s->format, 255, 0, 255));
        FillRect(s, 1, 2, 5, 4, SDL_MapRGB(s->format, 200, 30, 40));
        FillRect(s, 10, 1, 3, 6, SDL_MapRGB(s->format, 40, 90, 220));
        path_ = ScratchPath("shared-shadow.bmp");
        ASSERT_EQ(SDL_SaveBMP(s, path_.c_str()), 0) << SDL_GetError();
        SDL_FreeSurface(s);
    }

    // A keyed sprite of the sheet, with a shadow of its own when shade is not negative.
    std::unique_ptr<Vexlet> Load(int shade = 60) const {
        auto v = std::make_unique<Vexlet>(path_.c_str(), 8, 8, 2);
        EXPECT_NE(v->m_Surface, nullptr) << SDL_GetError();
        v->SetColorKey();
        if (shade >= 0) {
            EXPECT_EQ(v->InitShadow(3, 2, static_cast<Uint8>(shade), 120), SDL_TRUE);
        }
        return v;
    }

    // What the sprite draws at (5, 6) in frame 1 on a grey 32 x 24 target, pixel by pixel.
    static std::vector<Uint32> Drawn(Vexlet& v) {
        SDL_Surface* target = MakeSurface(32, 24, 32);
        Fill(target, SDL_MapRGB(target->format, 90, 100, 110));
        v.SetPos(5.0f, 6.0f);
        v.m_Frame = 1;
        v.Draw(target, 0, 0);
        std::vector<Uint32> pixels;
        for (int y = 0; y < target->h; ++y)
            for (int x = 0; x < target->w; ++x) pixels.push_back(GetPixel(target, x, y));
        SDL_FreeSurface(target);
        return pixels;
    }

    std::string path_;
};

// A sharer draws exactly what a sprite with its own shadow of the same settings draws, whether SDL
// blits it or the class paints it (the sheet has a mask), and holds one more reference to the
// owner's shadow, not a copy.
TEST_F(SharedShadow, DrawsWhatItsOwnShadowWouldAndCopiesNoPixels) {
    for (bool masked : {false, true}) {
        SCOPED_TRACE(masked ? "painted, with a mask" : "blitted by SDL");
        auto owner = Load();
        if (masked) {
            ASSERT_EQ(owner->BuildMask(), SDL_TRUE);
        }
        Vexlet sharer(owner.get());
        Vexlet reference(owner.get());
        ASSERT_EQ(reference.InitShadow(3, 2, 60, 120), SDL_TRUE);
        spy::Reset();
        ASSERT_EQ(sharer.ShareShadow(owner.get()), SDL_TRUE);
        EXPECT_EQ(spy::state().news, 0) << "sharing allocates nothing";
        EXPECT_EQ(sharer.m_Shadow, owner->m_Shadow);
        EXPECT_EQ(owner->m_Shadow->refcount, 2);
        EXPECT_EQ(sharer.m_Shadowed, SDL_TRUE);
        EXPECT_EQ(sharer.m_ShadowOffsetX, 3);
        EXPECT_EQ(sharer.m_ShadowOffsetY, 2);
        EXPECT_EQ(sharer.m_ShadowValue, owner->m_ShadowValue);
        EXPECT_EQ(sharer.m_ShadowAlpha, 120u);
        const std::vector<Uint32> drawn = Drawn(sharer);
        EXPECT_EQ(drawn, Drawn(reference));
        EXPECT_NE(drawn, Drawn(*Load(-1))) << "a sprite without a shadow draws something else";
    }
}

// Either sprite may go first: the shadow lives until the last of them and is destroyed once
// (ASan and the spy see a use after free or a double free).
TEST_F(SharedShadow, LivesUntilItsLastUserGoesInEitherOrder) {
    for (bool ownerFirst : {true, false}) {
        SCOPED_TRACE(ownerFirst ? "the owner goes first" : "the sharer goes first");
        auto owner = Load();
        auto sharer = std::make_unique<Vexlet>(owner.get());
        ASSERT_EQ(sharer->ShareShadow(owner.get()), SDL_TRUE);
        const std::vector<Uint32> before = Drawn(*sharer);
        SDL_Surface* shadow = owner->m_Shadow;
        spy::Reset();
        std::unique_ptr<Vexlet>& first = ownerFirst ? owner : sharer;
        std::unique_ptr<Vexlet>& last = ownerFirst ? sharer : owner;
        first.reset();
        EXPECT_EQ(spy::state().gone[shadow], 0) << "gone with a user left";
        EXPECT_EQ(Drawn(*last), before);
        last.reset();
        EXPECT_EQ(spy::state().gone[shadow], 1);
    }
}

// A new shadow on either sprite (InitShadow, a new sheet) is that sprite's alone; the other keeps
// drawing the shadow it had. Offsets are each sprite's own once shared.
TEST_F(SharedShadow, EitherSpriteMayTakeAnotherShadowLater) {
    auto owner = Load(60);
    Vexlet sharer(owner.get());
    ASSERT_EQ(sharer.ShareShadow(owner.get()), SDL_TRUE);
    const std::vector<Uint32> grey60 = Drawn(sharer);
    SDL_Surface* first = owner->m_Shadow;

    sharer.SetShadowOffset(-1, 5);
    EXPECT_EQ(owner->m_ShadowOffsetX, 3);
    EXPECT_EQ(owner->m_ShadowOffsetY, 2);
    sharer.SetShadowOffset(3, 2);

    ASSERT_EQ(owner->InitShadow(3, 2, 200, 120), SDL_TRUE);
    EXPECT_NE(owner->m_Shadow, first);
    EXPECT_EQ(sharer.m_Shadow, first);
    EXPECT_EQ(first->refcount, 1);
    EXPECT_EQ(Drawn(sharer), grey60);
    EXPECT_NE(Drawn(*owner), grey60);

    // The sharer takes the new one, and the first goes with its last user.
    spy::Reset();
    ASSERT_EQ(sharer.ShareShadow(owner.get()), SDL_TRUE);
    EXPECT_EQ(spy::state().gone[first], 1);
    EXPECT_EQ(Drawn(sharer), Drawn(*owner));

    // Its own shadow, then its own sheet: the owner's shadow is untouched by either.
    SDL_Surface* second = owner->m_Shadow;
    ASSERT_EQ(sharer.InitShadow(3, 2, 60, 120), SDL_TRUE);
    EXPECT_NE(sharer.m_Shadow, second);
    EXPECT_EQ(second->refcount, 1);
    EXPECT_EQ(Drawn(sharer), grey60);
    ASSERT_EQ(sharer.ShareShadow(owner.get()), SDL_TRUE);
    ASSERT_EQ(sharer.Create(path_.c_str(), 8, 8, 2), SDL_TRUE);
    EXPECT_EQ(sharer.m_Shadow, nullptr);
    EXPECT_EQ(second->refcount, 1);
    EXPECT_EQ(owner->m_Shadow, second);

    // Sharing again what it already draws, or its own, keeps the one reference it has.
    ASSERT_EQ(owner->ShareShadow(owner.get()), SDL_TRUE);
    EXPECT_EQ(second->refcount, 1);
    Vexlet third(owner.get());
    ASSERT_EQ(third.ShareShadow(owner.get()), SDL_TRUE);
    ASSERT_EQ(third.ShareShadow(owner.get()), SDL_TRUE);
    EXPECT_EQ(second->refcount, 2);
}

// Sharing another sheet drops the shadow cast from the old one: the sprite draws as a fresh sharer
// of the new sheet, and offers no shadow to share. Sharing the sheet it is on keeps its shadow.
TEST_F(SharedShadow, SharingAnotherSheetDropsTheOldSheetsShadow) {
    auto owner = Load(60);
    auto other = Load(-1);  // the same file, another sheet
    Vexlet fresh(other.get());
    const std::vector<Uint32> asFresh = Drawn(fresh);
    for (bool sharedShadow : {false, true}) {
        SCOPED_TRACE(sharedShadow ? "a shared shadow" : "its own shadow");
        auto mover = Load(60);
        if (sharedShadow) {
            ASSERT_EQ(mover->ShareShadow(owner.get()), SDL_FALSE) << "another sheet";
            ASSERT_EQ(mover->Create(owner.get()), SDL_TRUE);
            ASSERT_EQ(mover->m_Shadowed, SDL_FALSE) << "the first sheet's shadow went";
            ASSERT_EQ(mover->ShareShadow(owner.get()), SDL_TRUE);
        }
        SDL_Surface* old = mover->m_Shadow;
        spy::Reset();
        ASSERT_EQ(mover->Create(other.get()), SDL_TRUE);
        EXPECT_EQ(mover->m_Shadowed, SDL_FALSE);
        EXPECT_EQ(mover->m_Shadow, nullptr);
        EXPECT_EQ(spy::state().frees[old], 1) << "let go of once";
        EXPECT_EQ(spy::state().gone[old], sharedShadow ? 0 : 1) << "a shared one stays the owner's";
        EXPECT_EQ(Drawn(*mover), asFresh);
        Vexlet taker(other.get());
        EXPECT_EQ(taker.ShareShadow(mover.get()), SDL_FALSE);
        EXPECT_EQ(taker.ShareShadow(&fresh), SDL_FALSE);
        EXPECT_EQ(taker.m_Shadowed, SDL_FALSE);
    }
    EXPECT_EQ(owner->m_Shadow->refcount, 1);

    // On its own sheet, through itself or a sharer, the shadow stays.
    Vexlet sameSheet(owner.get());
    SDL_Surface* shadow = owner->m_Shadow;
    const std::vector<Uint32> before = Drawn(*owner);
    ASSERT_EQ(owner->Create(&sameSheet), SDL_TRUE);
    ASSERT_EQ(owner->Create(owner.get()), SDL_TRUE);
    EXPECT_EQ(owner->m_Shadowed, SDL_TRUE);
    EXPECT_EQ(owner->m_Shadow, shadow);
    EXPECT_EQ(shadow->refcount, 1);
    EXPECT_EQ(Drawn(*owner), before);
}

// Null, a sprite without a shadow, a sprite on another sheet (even one loaded from the same file)
// or a sharer without a sheet: SDL_FALSE, and the sprite keeps its own shadow and settings.
TEST_F(SharedShadow, RefusesWhatItCannotShareAndChangesNothing) {
    auto owner = Load();
    auto unshadowed = Load(-1);
    auto otherSheet = Load();
    Vexlet sameSheetNoShadow(owner.get());
    Vexlet sheetless;
    auto sharer = std::make_unique<Vexlet>(owner.get());
    ASSERT_EQ(sharer->InitShadow(-2, 7, 30, 200), SDL_TRUE);
    SDL_Surface* own = sharer->m_Shadow;
    for (Vexlet* from :
         {static_cast<Vexlet*>(nullptr), unshadowed.get(), otherSheet.get(), &sameSheetNoShadow}) {
        SCOPED_TRACE(from ? "a sprite" : "null");
        EXPECT_EQ(sharer->ShareShadow(from), SDL_FALSE);
        EXPECT_EQ(sharer->m_Shadow, own);
        EXPECT_EQ(own->refcount, 1);
        EXPECT_EQ(sharer->m_ShadowOffsetX, -2);
        EXPECT_EQ(sharer->m_ShadowOffsetY, 7);
        EXPECT_EQ(sharer->m_ShadowAlpha, 200u);
    }
    EXPECT_EQ(sheetless.ShareShadow(owner.get()), SDL_FALSE);
    EXPECT_EQ(sheetless.m_Shadow, nullptr);
    EXPECT_EQ(sheetless.m_Shadowed, SDL_FALSE);
    EXPECT_EQ(owner->m_Shadow->refcount, 1);
}

}  // namespace
