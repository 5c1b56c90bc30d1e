#include "Vexlet.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "contact.h"
#include "frame_rect.h"
#include "group/group_membership.h"
#include "overlap/overlap.h"
#include "paint/painter.h"
#include "pixel_access.h"
#include "platform.h"
#include "shadow.h"
#include "sheet_file.h"
#include "sheet_record.h"

namespace {

using vexlet_contact::Ask;
using vexlet_contact::Contact;
using vexlet_contact::FindContact;
using vexlet_contact::FrameCell;
using vexlet_pixels::PixelAccess;
using vexlet_pixels::ReadTopLeft;

// A position as Draw places it: truncated toward zero as the collision geometry truncates it (NaN
// gives 0), then held to int's range, so that the world and shadow offsets add without overflow.
int TruncToInt(float v) {
    return static_cast<int>(
        std::clamp<int64_t>(vexlet_frame::TruncToInt64(v), INT32_MIN, INT32_MAX));
}

// These decimal values, not pi to full precision, decide the frames of the exact axis directions.
constexpr double kPi = 3.1415926;
constexpr double kHalfPi = 1.5707963;

// A world offset as Draw uses it: negative counts as 0; beyond 2^40 it is far enough already, and
// capping it keeps the subtraction from overflowing.
long long WorldOffset(long v) { return v < 0 ? 0 : std::min<long long>(v, 1LL << 40); }

bool FitsSint16(long long v) { return v >= -32768 && v <= 32767; }

template <typename Record>
const vexlet_overlap::Mask* MaskIn(const Record* r) {
    return r ? &r->mask : nullptr;
}

// Lets go of a record the sprite held; the last holder deletes it.
template <typename Record>
void Release(Record* r) {
    if (r && --r->users == 0) delete r;
}

// The record for a sprite taking up another's surface s: one more holder of the other's record r
// where r is s's, else a new one (null without memory, and s is then described at each call).
template <typename Record>
Record* Share(Record* r, const SDL_Surface* s) {
    if (r && r->surface == s) {
        ++r->users;
        return r;
    }
    return new (std::nothrow) Record(s);
}

// The values a sprite starts over from both when it is made (Init) and when it loads a sheet
// (Create).
void StartOver(Vexlet& s) {
    s.m_PosX = s.m_PosY = s.m_PosZ = 0.0f;
    s.m_VelX = s.m_VelY = 0.0f;
    s.m_Angle = 0.0f;
    s.m_Frame = s.m_NbFrame = s.m_NbTotFrame = 0;
    s.m_Delay = s.m_State = s.m_Type = 0;
    s.m_ShadowValue = s.m_AlphaValue = 0;
    s.m_Next = s.m_Prev = nullptr;
}

}  // namespace

Vexlet::Vexlet() { Init(); }

Vexlet::Vexlet(const char* Filename, int w, int h, int num) {
    Init();
    Create(Filename, w, h, num);
}

Vexlet::Vexlet(Vexlet* pTile) {
    Init();
    Create(pTile);
}

Vexlet::~Vexlet() {
    vexlet_group::Membership::LeaveEveryGroup(this);
    Hold(nullptr, nullptr);
    HoldShadow(nullptr, nullptr);
    m_Next = nullptr;
    m_Prev = nullptr;
}

void Vexlet::Init() {
    StartOver(*this);
    m_VelR = 0.0f;
    Dest_X = Dest_Y = 0;
    m_ShadowOffsetX = m_ShadowOffsetY = 0;
    m_ColorKey = 0;
    m_Shadowed = SDL_FALSE;
    m_TileCreated = SDL_FALSE;
}

// Lets go of the sheet held so far, and of its record, and holds sheet and record instead, whose
// references the caller took.
void Vexlet::Hold(SDL_Surface* sheet, SheetRecord* record) {
    SDL_FreeSurface(m_Held);
    Release(m_Sheet);
    m_Held = sheet;
    m_Sheet = record;
}

// The same for the shadow.
void Vexlet::HoldShadow(SDL_Surface* shadow, SheetRecord* record) {
    SDL_FreeSurface(m_Shadow);
    Release(m_ShadowSheet);
    m_Shadow = shadow;
    m_ShadowSheet = record;
}

void Vexlet::DropShadow() {
    HoldShadow(nullptr, nullptr);
    m_Shadowed = SDL_FALSE;
}

inline const Vexlet::SheetRecord* Vexlet::CurrentMask() const {
    return m_Sheet && m_Surface && m_Sheet->Current(m_Surface) ? m_Sheet : nullptr;
}

SDL_bool Vexlet::BuildMask() {
    if (!m_Surface || m_Surface->w < 1 || m_Surface->h < 1) return SDL_FALSE;
    // A sheet put in m_Surface by hand, or one held without a record, gets a record of its own
    // first.
    std::unique_ptr<SheetRecord> fresh;
    if (m_Surface != m_Held || !m_Sheet) {
        fresh.reset(new (std::nothrow) SheetRecord(m_Surface));
        if (!fresh) return SDL_FALSE;
    }
    vexlet_overlap::Mask mask;
    {
        PixelAccess access(m_Surface);
        if (!access.ok() ||
            !mask.Build(m_Surface->format->BitsPerPixel,
                        static_cast<const Uint8*>(m_Surface->pixels), m_Surface->pitch,
                        m_Surface->w, m_Surface->h, vexlet_platform::Key(m_Surface)))
            return SDL_FALSE;
    }
    if (fresh) {
        if (m_Surface != m_Held) m_TileCreated = SDL_FALSE;
        ++m_Surface->refcount;
        Hold(m_Surface, fresh.release());
    }
    m_Sheet->Remember(std::move(mask));
    m_Sheet->painted = true;
    // Without memory for it, nothing is known clear: the pixel tests answer alike, only slower.
    m_Sheet->clear.Build(m_Sheet->mask, m_BlockWidth, m_BlockHeight, m_PixelWidth);
    return SDL_TRUE;
}

void Vexlet::DropMask() {
    if (!m_Sheet) return;
    m_Sheet->mask.Clear();
    m_Sheet->painted = false;
}

SDL_bool Vexlet::Create(const char* Filename, int w, int h, int num) {
    if (!Filename) {
        SDL_SetError("no file name was given for the sheet");
        return SDL_FALSE;
    }
    // A frame without pixels, or larger than its sheet, could never be drawn or collide.
    if (w < 1 || h < 1) {
        SDL_SetError("%s: frames of %d x %d pixels hold no pixel", Filename, w, h);
        return SDL_FALSE;
    }
    // Without a video mode there is no format to convert to (classic SDL crashes trying).
    if (!SDL_GetVideoSurface()) {
        SDL_SetError("%s: no video mode is set, so there is no format to convert the sheet to",
                     Filename);
        return SDL_FALSE;
    }
    SDL_Surface* sheet = vexlet_sheet::Load(Filename);
    if (!sheet) return SDL_FALSE;
    if (sheet->w < w || sheet->h < h) {
        SDL_SetError("%s is %d x %d pixels, smaller than one frame of %d x %d", Filename, sheet->w,
                     sheet->h, w, h);
        SDL_FreeSurface(sheet);
        return SDL_FALSE;
    }

    // The earlier sheet is let go only once the new one is in hand, so a failed load changes
    // nothing; its shadow goes with it. Without memory for a mask record the sheet can still be
    // drawn and scanned.
    Hold(sheet, new (std::nothrow) SheetRecord(sheet));
    m_Surface = sheet;
    DropShadow();
    m_BlockWidth = w;
    m_BlockHeight = h;
    m_BlockNum = num;
    m_PixelWidth = sheet->w;
    m_PixelHeight = sheet->h;

    StartOver(*this);
    m_NbTotFrame = num;
    m_TileCreated = SDL_TRUE;
    return SDL_TRUE;
}

SDL_bool Vexlet::Create(Vexlet* pTile) {
    if (!pTile || !pTile->m_Surface) return SDL_FALSE;
    // The new reference is taken before the old one goes, so sharing the sheet this sprite
    // already holds (through itself or a sharer) keeps it alive and keeps its origin.
    SDL_Surface* sheet = pTile->m_Surface;
    ++sheet->refcount;
    SheetRecord* record = Share(pTile->m_Sheet, sheet);  // one record for every sprite on it
    if (sheet != m_Held) m_TileCreated = SDL_FALSE;
    // A shadow is cast from the sheet the sprite is on; on another sheet it would draw the old
    // sheet's shapes.
    if (sheet != m_Surface) DropShadow();
    Hold(sheet, record);
    m_Surface = sheet;
    m_BlockWidth = pTile->m_BlockWidth;
    m_BlockHeight = pTile->m_BlockHeight;
    m_BlockNum = pTile->m_BlockNum;
    m_PixelWidth = m_Surface->w;
    m_PixelHeight = m_Surface->h;
    return SDL_TRUE;
}

void Vexlet::SetColorKey(Uint8 R, Uint8 G, Uint8 B) {
    if (!m_Surface) return;
    m_ColorKey = SDL_MapRGB(m_Surface->format, R, G, B);
    vexlet_platform::SetKey(m_Surface, m_ColorKey);
    RekeyMask();
}

void Vexlet::SetColorKey() {
    if (!m_Surface || m_Surface->w < 1 || m_Surface->h < 1) return;  // no top-left pixel
    Uint32 key;
    {
        // The lock is released before SDL_SetColorKey, which re-encodes a run-length sheet.
        PixelAccess access(m_Surface);
        if (!access.ok() || !ReadTopLeft(m_Surface, &key)) return;
    }
    m_ColorKey = key;
    vexlet_platform::SetKey(m_Surface, m_ColorKey);
    RekeyMask();
}

// A sheet that had a mask gets one for its new key; if that cannot be built it has none.
void Vexlet::RekeyMask() {
    if (!m_Sheet || m_Sheet->mask.Empty() || m_Sheet->surface != m_Surface) return;
    if (!BuildMask()) m_Sheet->mask.Clear();
}

void Vexlet::SetObjective(int ObjX, int ObjY) {
    Dest_X = ObjX;
    Dest_Y = ObjY;
}

float Vexlet::F_Direction() {
    // In double, where both the int objective and the float position are exact.
    const double px = m_PosX, py = m_PosY, dx = Dest_X, dy = Dest_Y;
    float Dir;
    if (std::isnan(px) || std::isnan(py))
        Dir = static_cast<float>(-kHalfPi);  // no direction: straight up, as on the objective
    else if (dx > px)
        Dir = static_cast<float>(std::atan((dy - py) / (dx - px)));
    else if (dx < px)
        Dir = static_cast<float>(std::atan((py - dy) / (px - dx)) + kPi);
    else
        Dir = dy - py > 0 ? static_cast<float>(kHalfPi) : static_cast<float>(-kHalfPi);
    m_Angle = Dir;
    return Dir;
}

void Vexlet::Orientation(float Dir, short NbPos) {
    if (NbPos < 1) return;
    const double v = (Dir + kHalfPi) * NbPos / 2.0 / kPi;
    // Converting a value outside int's range is undefined; such a direction names no sector.
    if (!(v > -2147483649.0 && v < 2147483648.0)) return;
    // Rounded down, so that a direction below straight up falls in the sector before it.
    const double sector = std::floor(v);
    if (sector < -2147483648.0) return;
    const Sint16 n = static_cast<Sint16>(static_cast<Uint16>(static_cast<Sint32>(sector)));
    // A direction below straight up would give a negative remainder: wrap it to a sector.
    int frame = n % NbPos;
    if (frame < 0) frame += NbPos;
    m_Frame = frame;
}

void Vexlet::Mvt(short NbPos) {
    if (NbPos == 0) NbPos = static_cast<short>(static_cast<Uint16>(m_NbFrame));
    if (std::isnan(m_PosX) || std::isnan(m_PosY)) return;  // nowhere to step from
    const double farX = std::fabs(Dest_X - static_cast<double>(m_PosX));
    const double farY = std::fabs(Dest_Y - static_cast<double>(m_PosY));
    if (!(m_VelR < farX || m_VelR < farY)) return;

    const float Dir = F_Direction();
    const float stepX = static_cast<float>(std::cos(static_cast<double>(Dir)) * m_VelR);
    const float stepY = static_cast<float>(std::sin(static_cast<double>(Dir)) * m_VelR);
    m_PosX = static_cast<float>(static_cast<double>(m_PosX) + stepX);
    m_PosY = static_cast<float>(static_cast<double>(m_PosY) + stepY);
    Orientation(Dir, NbPos);
}

SDL_bool Vexlet::End_Mvt(Vexlet* Sprite) {
    if (!Sprite) return SDL_FALSE;
    const bool there = static_cast<double>(Sprite->m_PosX) == Sprite->Dest_X &&
                       static_cast<double>(Sprite->m_PosY) == Sprite->Dest_Y;
    return there ? SDL_TRUE : SDL_FALSE;
}

SDL_bool Vexlet::SpriteHit(Vexlet* pSprite) {
    if (!pSprite || pSprite == this) return SDL_FALSE;
    return vexlet_frame::Apart(vexlet_frame::Of(*this), vexlet_frame::Of(*pSprite)) ? SDL_FALSE
                                                                                    : SDL_TRUE;
}

SDL_bool Vexlet::SpriteHitPixel(Vexlet* pSprite) {
    Contact c;
    if (!FindContact(this, pSprite, &c)) return SDL_FALSE;
    const bool hit = Ask<bool>(
        c, MaskIn(c.a->CurrentMask()), MaskIn(c.b->CurrentMask()),
        [](const vexlet_overlap::MaskOverlap& m) { return vexlet_overlap::AnyOpaqueInBoth(m); },
        [&](const vexlet_overlap::PixelOverlap& o) {
            return vexlet_overlap::AnyOpaqueInBoth(c.depth, o);
        });
    return hit ? SDL_TRUE : SDL_FALSE;
}

SDL_bool Vexlet::SpriteHitPoint(Vexlet* pSprite, POINT* where) {
    Contact c;
    if (!FindContact(this, pSprite, &c)) return SDL_FALSE;
    vexlet_overlap::Offset spot;
    const bool hit = Ask<bool>(
        c, MaskIn(c.a->CurrentMask()), MaskIn(c.b->CurrentMask()),
        [&](const vexlet_overlap::MaskOverlap& m) {
            return vexlet_overlap::FirstOpaqueInBoth(m, &spot);
        },
        [&](const vexlet_overlap::PixelOverlap& o) {
            return vexlet_overlap::FirstOpaqueInBoth(c.depth, o, &spot);
        });
    if (!hit) return SDL_FALSE;
    if (where) {
        where->x = static_cast<long>(c.worldX + spot.x);
        where->y = static_cast<long>(c.worldY + spot.y);
    }
    return SDL_TRUE;
}

long Vexlet::SpriteHitArea(Vexlet* pSprite) {
    Contact c;
    if (!FindContact(this, pSprite, &c)) return 0;
    const uint64_t n = Ask<uint64_t>(
        c, MaskIn(c.a->CurrentMask()), MaskIn(c.b->CurrentMask()),
        [](const vexlet_overlap::MaskOverlap& m) { return vexlet_overlap::CountOpaqueInBoth(m); },
        [&](const vexlet_overlap::PixelOverlap& o) {
            return vexlet_overlap::CountOpaqueInBoth(c.depth, o);
        });
    return n > static_cast<uint64_t>(LONG_MAX) ? LONG_MAX : static_cast<long>(n);
}

void Vexlet::Draw(SDL_Surface* lpSDLS, long ScrnWorldX, long ScrnWorldY) {
    // The frame must lie inside the sheet, by the rule the collision test uses: SDL would clip a
    // cell that does not and draw part of it, or a 16-bit wrap of its place, another frame.
    Uint32 cellX, cellY;
    if (!lpSDLS || !FrameCell(*this, &cellX, &cellY) || cellX > 32767 || cellY > 32767) return;

    const long long x = TruncToInt(m_PosX) - WorldOffset(ScrnWorldX);
    const long long y = TruncToInt(m_PosY) - WorldOffset(ScrnWorldY);
    const Uint16 w = static_cast<Uint16>(m_BlockWidth);
    const Uint16 h = static_cast<Uint16>(m_BlockHeight);

    SDL_Rect SpriteSrcRect;
    SpriteSrcRect.x = static_cast<Sint16>(cellX);
    SpriteSrcRect.y = static_cast<Sint16>(cellY);
    SpriteSrcRect.w = w;
    SpriteSrcRect.h = h;

    // Once BuildMask switched painting on for the sheet the class paints what it can itself; SDL
    // blits the rest. A sheet or shadow assigned by hand is not its record's: it is described
    // afresh at each call. A destination outside SDL_Rect's 16-bit range would wrap back onto the
    // target: skip it.
    const bool paint = m_Sheet && m_Sheet->painted && m_Sheet->surface == m_Surface;
#ifdef __EMSCRIPTEN__
    // The browser asks JavaScript about the locked screen once for both blits.
    vexlet_draw::Blit blits[2] = {};
    if (m_Shadowed && m_Shadow) {
        const long long sx = x + m_ShadowOffsetX;
        const long long sy = y + m_ShadowOffsetY;
        if (FitsSint16(sx) && FitsSint16(sy))
            blits[0] = {m_Shadow, SpriteSrcRect, int(sx), int(sy)};
    }
    if (FitsSint16(x) && FitsSint16(y)) blits[1] = {m_Surface, SpriteSrcRect, int(x), int(y)};
    vexlet_draw::PaintOrBlit(blits, paint, lpSDLS);
#else
    if (m_Shadowed && m_Shadow) {
        const long long sx = x + m_ShadowOffsetX;
        const long long sy = y + m_ShadowOffsetY;
        if (FitsSint16(sx) && FitsSint16(sy)) {
            SDL_Rect ShadowDestRect = {static_cast<Sint16>(sx), static_cast<Sint16>(sy), w, h};
            vexlet_draw::Source* known = m_ShadowSheet && m_ShadowSheet->surface == m_Shadow
                                             ? &m_ShadowSheet->source
                                             : nullptr;
            if (!paint ||
                !vexlet_draw::TryPaint(m_Shadow, SpriteSrcRect, lpSDLS, int(sx), int(sy), known))
                SDL_BlitSurface(m_Shadow, &SpriteSrcRect, lpSDLS, &ShadowDestRect);
        }
    }
    if (FitsSint16(x) && FitsSint16(y)) {
        SDL_Rect SpriteDestRect = {static_cast<Sint16>(x), static_cast<Sint16>(y), w, h};
        if (!paint || !vexlet_draw::TryPaint(m_Surface, SpriteSrcRect, lpSDLS, int(x), int(y),
                                             &m_Sheet->source))
            SDL_BlitSurface(m_Surface, &SpriteSrcRect, lpSDLS, &SpriteDestRect);
    }
#endif
}

SDL_bool Vexlet::InitShadow(int OffX, int OffY, Uint8 Shade, Uint32 Alpha) {
    if (!m_Surface) return SDL_FALSE;
    // A sharer's m_ColorKey is not the key of a sheet that another sprite keyed.
    const Uint32 key =
        (m_Surface->flags & SDL_SRCCOLORKEY) ? vexlet_platform::Key(m_Surface) : m_ColorKey;
    Uint32 grey;
    SDL_Surface* shadow =
        vexlet_shadow::Cast(m_Surface, key, Shade, static_cast<Uint8>(Alpha & 0xff), &grey);
    if (!shadow) return SDL_FALSE;
    m_ShadowValue = grey;
    m_ShadowAlpha = Alpha;
    m_ShadowOffsetX = OffX;
    m_ShadowOffsetY = OffY;
    // Without memory for a record the shadow is still drawn, described at each call.
    HoldShadow(shadow, new (std::nothrow) SheetRecord(shadow));
    m_Shadowed = SDL_TRUE;
    return SDL_TRUE;
}

void Vexlet::SetShadowOffset(int dx, int dy) {
    m_ShadowOffsetX = dx;
    m_ShadowOffsetY = dy;
}

SDL_bool Vexlet::ShareShadow(Vexlet* pSprite) {
    if (!pSprite || !pSprite->m_Shadowed || !pSprite->m_Shadow || !m_Surface ||
        pSprite->m_Surface != m_Surface)
        return SDL_FALSE;
    // The new reference first: sharing the shadow this sprite already draws keeps it alive.
    SDL_Surface* shadow = pSprite->m_Shadow;
    ++shadow->refcount;
    HoldShadow(shadow, Share(pSprite->m_ShadowSheet, shadow));
    m_Shadowed = SDL_TRUE;
    m_ShadowValue = pSprite->m_ShadowValue;
    m_ShadowAlpha = pSprite->m_ShadowAlpha;
    m_ShadowOffsetX = pSprite->m_ShadowOffsetX;
    m_ShadowOffsetY = pSprite->m_ShadowOffsetY;
    return SDL_TRUE;
}
