#include "Vexlet.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "VexletGroup.h"
#include "frame_rect.h"
#include "overlap.h"
#include "painter.h"

// A sheet's mask and what it was built from: it answers only while the sheet is still so. Shared
// by the sprites that hold the sheet; the last of them deletes it.
struct Vexlet::SheetMasks {
    int users = 1;
    vexlet_overlap::Mask mask;
    const SDL_Surface* surface = nullptr;
    const void* pixels = nullptr;
    int pitch = 0, w = 0, h = 0, bpp = 0;
    Uint32 key = 0;

    // Takes the mask of s as it is now.
    void Remember(vexlet_overlap::Mask&& m, const SDL_Surface* s) {
        mask = std::move(m);
        surface = s;
        pixels = s->pixels;
        pitch = s->pitch;
        w = s->w;
        h = s->h;
        bpp = s->format->BitsPerPixel;
        key = s->format->colorkey;
    }

    bool Current(const SDL_Surface* s) const {
        return !mask.Empty() && s == surface && s->pixels == pixels && s->pitch == pitch &&
               s->w == w && s->h == h && s->format->BitsPerPixel == bpp &&
               s->format->colorkey == key;
    }
};

namespace {

using vexlet_overlap::BytesPerPixel;
using vexlet_overlap::Read24;
using vexlet_overlap::Write24;

// Float to int by truncation toward zero. Values outside int's range saturate and NaN gives 0, so
// a far-away or broken position stays far away instead of being undefined behaviour.
int TruncToInt(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int>(v);
}

// These decimal values, not pi to full precision, decide the frames of the exact axis directions.
constexpr double kPi = 3.1415926;
constexpr double kHalfPi = 1.5707963;

// A pixel format that SDL can convert: a depth it knows, the byte size that goes with it, and a
// palette of colours for 8 bits.
bool PlainFormat(const SDL_PixelFormat* f) {
    switch (f->BitsPerPixel) {
    case 8: return f->BytesPerPixel == 1 && f->palette && f->palette->colors;
    case 15:
    case 16: return f->BytesPerPixel == 2;
    case 24: return f->BytesPerPixel == 3;
    case 32: return f->BytesPerPixel == 4;
    default: return false;
    }
}

// A world offset as Draw uses it: negative counts as 0; beyond 2^40 it is far enough already, and
// capping it keeps the subtraction from overflowing.
long long WorldOffset(long v) { return v < 0 ? 0 : std::min<long long>(v, 1LL << 40); }

bool FitsSint16(long long v) { return v >= -32768 && v <= 32767; }

// Whether a BMP stream holds all of its own headers. SDL 1.2 reads them without checking that the
// reads succeeded, so a short file would hand it fields it never read. It reads 40 bytes of info
// header at least (12 in the old OS/2 form), and three colour masks after a 40-byte header that
// says BI_BITFIELDS. Leaves the stream at its start.
bool HoldsItsHeaders(SDL_RWops* rw) {
    const long size = SDL_RWseek(rw, 0, RW_SEEK_END);
    Uint8 h[34] = {};
    const long got = size < 0 || SDL_RWseek(rw, 0, RW_SEEK_SET) != 0
                         ? 0
                         : static_cast<long>(SDL_RWread(rw, h, 1, std::min<long>(size, sizeof h)));
    SDL_RWseek(rw, 0, RW_SEEK_SET);
    if (got < 18) return false;
    auto le32 = [&](int at) {
        return Uint32(h[at]) | Uint32(h[at + 1]) << 8 | Uint32(h[at + 2]) << 16 |
               Uint32(h[at + 3]) << 24;
    };
    const Uint32 infoSize = le32(14);
    long long needed = 14LL + (infoSize == 12 ? 12 : std::max<Uint32>(infoSize, 40));
    if (infoSize == 40 && got == 34 && le32(30) == 3) needed += 12;
    return size >= needed;
}

// Locks a surface only where SDL needs it for direct pixel access.
class PixelAccess {
public:
    explicit PixelAccess(SDL_Surface* s) : m_s(s), m_locked(SDL_MUSTLOCK(s) != 0) {
        if (m_locked && SDL_LockSurface(s) != 0) {
            m_locked = false;
            m_failed = true;
        }
    }
    ~PixelAccess() {
        if (m_locked) SDL_UnlockSurface(m_s);
    }
    PixelAccess(const PixelAccess&) = delete;
    PixelAccess& operator=(const PixelAccess&) = delete;
    bool ok() const { return !m_failed; }

private:
    SDL_Surface* m_s;
    bool m_locked;
    bool m_failed = false;
};

// Writes key where the sheet holds key and shade everywhere else, row by row through each
// surface's own pitch, so the padding at the end of a row is neither read nor written.
template <typename Pixel>
void FillSilhouette(const SDL_Surface* sheet, SDL_Surface* shadow, Pixel key, Pixel shade) {
    for (int y = 0; y < sheet->h; ++y) {
        const Uint8* src = static_cast<const Uint8*>(sheet->pixels) + y * sheet->pitch;
        Uint8* dst = static_cast<Uint8*>(shadow->pixels) + y * shadow->pitch;
        for (int x = 0; x < sheet->w; ++x) {
            Pixel p;
            std::memcpy(&p, src + x * sizeof(Pixel), sizeof(Pixel));
            const Pixel out = p == key ? key : shade;
            std::memcpy(dst + x * sizeof(Pixel), &out, sizeof(Pixel));
        }
    }
}

void FillSilhouette24(const SDL_Surface* sheet, SDL_Surface* shadow, Uint32 key, Uint32 shade) {
    key &= 0xffffff;
    for (int y = 0; y < sheet->h; ++y) {
        const Uint8* src = static_cast<const Uint8*>(sheet->pixels) + y * sheet->pitch;
        Uint8* dst = static_cast<Uint8*>(shadow->pixels) + y * shadow->pitch;
        for (int x = 0; x < sheet->w; ++x, src += 3, dst += 3)
            Write24(dst, Read24(src) == key ? key : shade);
    }
}

bool ReadTopLeft(const SDL_Surface* s, Uint32* value) {
    const Uint8* p = static_cast<const Uint8*>(s->pixels);
    switch (s->format->BitsPerPixel) {
    case 8: *value = *p; return true;
    case 15:  // stored in 16-bit words, as the collision test reads them
    case 16: {
        Uint16 v;
        std::memcpy(&v, p, sizeof v);
        *value = v;
        return true;
    }
    case 24: *value = Read24(p); return true;
    case 32: std::memcpy(value, p, sizeof *value); return true;
    default: return false;
    }
}

// The bits of a pixel value that a sheet of this depth stores.
Uint32 StoredBits(int bitsPerPixel, Uint32 v) {
    switch (bitsPerPixel) {
    case 8: return v & 0xff;
    case 15:
    case 16: return v & 0xffff;
    case 24: return v & 0xffffff;
    default: return v;
    }
}

// The grey (shade, shade, shade) in the sheet's format; when that is the key's value, the nearest
// grey, darker or lighter, that is not, so that the shadow does not vanish under its own key.
Uint32 ShadowGrey(const SDL_PixelFormat* fmt, Uint8 shade, Uint32 key) {
    const int bpp = fmt->BitsPerPixel;
    key = StoredBits(bpp, key);
    for (int step = 0; step < 256; ++step)
        for (int g : {shade - step, shade + step}) {
            if (g < 0 || g > 255) continue;
            const Uint32 v =
                SDL_MapRGB(const_cast<SDL_PixelFormat*>(fmt), Uint8(g), Uint8(g), Uint8(g));
            if (StoredBits(bpp, v) != key) return v;
        }
    return key ^ 1;  // a palette of one grey: any other index
}

bool FillShadow(const SDL_Surface* sheet, SDL_Surface* shadow, Uint32 key, Uint32 shade) {
    switch (sheet->format->BitsPerPixel) {
    case 8:
        FillSilhouette<Uint8>(sheet, shadow, static_cast<Uint8>(key), static_cast<Uint8>(shade));
        return true;
    case 15:  // 15-bit pixels are 16-bit words, as everywhere else in the class
    case 16:
        FillSilhouette<Uint16>(sheet, shadow, static_cast<Uint16>(key), static_cast<Uint16>(shade));
        return true;
    case 24: FillSilhouette24(sheet, shadow, key, shade); return true;
    case 32: FillSilhouette<Uint32>(sheet, shadow, key, shade); return true;
    default: return false;
    }
}

// ---- Collision: geometry and the overlap scan ----

// Sheet coordinates of the sprite's current frame, when that frame lies wholly inside its sheet:
// the scan may then read any pixel of the frame without leaving the sheet.
inline bool FrameCell(const Vexlet& s, Uint32* x, Uint32* y) {
    if (!s.m_Surface || s.m_BlockWidth <= 0 || s.m_BlockHeight <= 0 || s.m_Frame < 0 ||
        s.m_PixelWidth < s.m_BlockWidth)
        return false;
    // Unsigned 32-bit divisions, and none for a frame of the first row: the pixel tests run this
    // for both sprites on every call, and a 64-bit division costs more than a small frame's test.
    const long long frame = s.m_Frame;
    long long cx = frame * s.m_BlockWidth, cy = 0;
    if (cx + s.m_BlockWidth > s.m_PixelWidth) {  // not in the first row
        const Uint32 perRow =
            static_cast<Uint32>(s.m_PixelWidth) / static_cast<Uint32>(s.m_BlockWidth);
        const Uint32 row = static_cast<Uint32>(frame) / perRow;
        cx = static_cast<long long>(static_cast<Uint32>(frame) - row * perRow) * s.m_BlockWidth;
        cy = static_cast<long long>(row) * s.m_BlockHeight;
    }
    if (cx + s.m_BlockWidth > s.m_Surface->w || cy + s.m_BlockHeight > s.m_Surface->h) return false;
    *x = static_cast<Uint32>(cx);
    *y = static_cast<Uint32>(cy);
    return true;
}

// One axis of two frames' overlap: where it starts in each frame, how long it is and where it
// starts in the world. Frames that only touch have an overlap of length 0. Which frame comes first
// does not matter: the pixels that meet are the same.
struct Span {
    Uint32 inA, inB, length;
    int64_t world;
};

// From the edges of the two rectangles, so that a rectangle squeezed by saturation far out
// overlaps nothing it does not reach.
inline Span Axis(int64_t a, int64_t aEnd, int64_t b, int64_t bEnd) {
    const int64_t start = std::max(a, b), end = std::min(aEnd, bEnd);
    const Uint32 length = end > start ? static_cast<Uint32>(end - start) : 0;
    return {static_cast<Uint32>(start - a), static_cast<Uint32>(start - b), length, start};
}

// Where the frames of a and b overlap, when some pixel there could be opaque in both: the
// overlap's first pixel in each sheet and in the world, its size and the sheets' depth.
struct Contact {
    const Vexlet* a;
    const Vexlet* b;
    Uint32 aX, aY, bX, bY;
    Uint32 width, height;
    int depth;
    int64_t worldX, worldY;
};

// Inlined into each pixel test: for small frames the geometry costs more than the masks' test.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline bool
FindContact(const Vexlet* a, const Vexlet* b, Contact* c) {
    if (!b || b == a) return false;
    const vexlet_frame::Rect ra = vexlet_frame::Of(*a), rb = vexlet_frame::Of(*b);
    if (vexlet_frame::Apart(ra, rb)) return false;
    // Outside these limits the scan would read outside a sheet.
    Uint32 aCellX, aCellY, bCellX, bCellY;
    if (!FrameCell(*a, &aCellX, &aCellY) || !FrameCell(*b, &bCellX, &bCellY)) return false;
    const int depth = a->m_Surface->format->BitsPerPixel;
    if (BytesPerPixel(depth) == 0 || b->m_Surface->format->BitsPerPixel != depth) return false;

    const Span x = Axis(ra.left, ra.right, rb.left, rb.right);
    const Span y = Axis(ra.top, ra.bottom, rb.top, rb.bottom);
    *c = {a,        b,        aCellX + x.inA, aCellY + y.inA, bCellX + x.inB, bCellY + y.inB,
          x.length, y.length, depth,          x.world,        y.world};
    return x.length > 0 && y.length > 0;
}

// Locks the first sheet, then the second one unless it is the same; unlocks in that order.
class SheetLocks {
public:
    SheetLocks(SDL_Surface* left, SDL_Surface* right) : m_left(left), m_right(right) {
        if (SDL_LockSurface(m_left) != 0) return;
        if (m_right != m_left && SDL_LockSurface(m_right) != 0) {
            SDL_UnlockSurface(m_left);
            return;
        }
        m_locked = true;
    }
    ~SheetLocks() {
        if (!m_locked) return;
        SDL_UnlockSurface(m_left);
        if (m_right != m_left) SDL_UnlockSurface(m_right);
    }
    SheetLocks(const SheetLocks&) = delete;
    SheetLocks& operator=(const SheetLocks&) = delete;
    bool ok() const { return m_locked; }

private:
    SDL_Surface* m_left;
    SDL_Surface* m_right;
    bool m_locked = false;
};

// Asks a question of the contact: of the two masks when both sheets have a current one, without a
// lock; otherwise of the pixels, with both sheets locked (a failed lock answers no).
template <typename Result, typename OnMasks, typename OnPixels>
Result Ask(const Contact& c, const vexlet_overlap::Mask* aMask, const vexlet_overlap::Mask* bMask,
           OnMasks onMasks, OnPixels onPixels) {
    if (aMask && bMask)
        return onMasks(
            vexlet_overlap::Masks{aMask, bMask, c.aX, c.aY, c.bX, c.bY, c.width, c.height});
    SDL_Surface* aSheet = c.a->m_Surface;
    SDL_Surface* bSheet = c.b->m_Surface;
    const SheetLocks locks(aSheet, bSheet);
    if (!locks.ok()) return Result();
    const int B = static_cast<int>(BytesPerPixel(c.depth));
    vexlet_overlap::Pixels o;
    o.left = static_cast<const Uint8*>(aSheet->pixels) + c.aY * static_cast<long>(aSheet->pitch) +
             B * c.aX;
    o.right = static_cast<const Uint8*>(bSheet->pixels) + c.bY * static_cast<long>(bSheet->pitch) +
              B * c.bX;
    o.leftPitch = aSheet->pitch;
    o.rightPitch = bSheet->pitch;
    o.width = c.width;
    o.height = c.height;
    o.leftKey = aSheet->format->colorkey;
    o.rightKey = bSheet->format->colorkey;
    return onPixels(o);
}

template <typename Masks>
const vexlet_overlap::Mask* MaskIn(const Masks* m) {
    return m ? &m->mask : nullptr;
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
    VexletGroup::LeaveAll(this);
    Hold(nullptr, nullptr);
    SDL_FreeSurface(m_Shadow);
    m_Next = nullptr;
    m_Prev = nullptr;
}

void Vexlet::Init() {
    m_PosX = m_PosY = m_PosZ = 0.0f;
    m_VelR = m_VelX = m_VelY = 0.0f;
    m_Angle = 0.0f;
    Dest_X = Dest_Y = 0;
    m_Frame = m_NbFrame = m_NbTotFrame = 0;
    m_Delay = m_State = m_Type = 0;
    m_ShadowOffsetX = m_ShadowOffsetY = 0;
    m_ShadowValue = m_ColorKey = m_AlphaValue = 0;
    m_Shadowed = SDL_FALSE;
    m_TileCreated = SDL_FALSE;
    m_Next = m_Prev = nullptr;
    // Not reset by Init proper, but no sprite should start with garbage in them: a null sheet
    // marks the sprite that has none.
    m_Surface = m_Shadow = m_Held = nullptr;
    m_Masks = nullptr;
    m_Groups = nullptr;
    m_PixelWidth = m_PixelHeight = 0;
    m_BlockWidth = m_BlockHeight = m_BlockNum = 0;
    m_ShadowAlpha = 0;
}

// Lets go of the sheet held so far, and of its masks, and holds sheet and masks instead, whose
// references the caller took.
void Vexlet::Hold(SDL_Surface* sheet, SheetMasks* masks) {
    SDL_FreeSurface(m_Held);
    if (m_Masks && --m_Masks->users == 0) delete m_Masks;
    m_Held = sheet;
    m_Masks = masks;
}

inline const Vexlet::SheetMasks* Vexlet::CurrentMasks() const {
    return m_Masks && m_Surface && m_Masks->Current(m_Surface) ? m_Masks : nullptr;
}

SDL_bool Vexlet::BuildMask() {
    if (!m_Surface || m_Surface->w < 1 || m_Surface->h < 1) return SDL_FALSE;
    // A sheet put in m_Surface by hand, or one held without masks, gets masks of its own first.
    std::unique_ptr<SheetMasks> fresh;
    if (m_Surface != m_Held || !m_Masks) {
        fresh.reset(new (std::nothrow) SheetMasks);
        if (!fresh) return SDL_FALSE;
    }
    vexlet_overlap::Mask mask;
    {
        PixelAccess access(m_Surface);
        if (!access.ok() ||
            !mask.Build(m_Surface->format->BitsPerPixel,
                        static_cast<const Uint8*>(m_Surface->pixels), m_Surface->pitch,
                        m_Surface->w, m_Surface->h, m_Surface->format->colorkey))
            return SDL_FALSE;
    }
    if (fresh) {
        if (m_Surface != m_Held) m_TileCreated = SDL_FALSE;
        ++m_Surface->refcount;
        Hold(m_Surface, fresh.release());
    }
    m_Masks->Remember(std::move(mask), m_Surface);
    return SDL_TRUE;
}

void Vexlet::DropMask() {
    if (m_Masks) m_Masks->mask.Clear();
}

SDL_bool Vexlet::Create(const char* Filename, int w, int h, int num) {
    // Without a video mode there is no format to convert to (classic SDL crashes trying).
    if (!Filename || !SDL_GetVideoSurface()) return SDL_FALSE;
    SDL_RWops* rw = SDL_RWFromFile(Filename, "rb");
    if (!rw) return SDL_FALSE;
    if (!HoldsItsHeaders(rw)) {
        SDL_RWclose(rw);
        SDL_SetError("%s is shorter than its headers", Filename);
        return SDL_FALSE;
    }
    SDL_Surface* spritebmp = SDL_LoadBMP_RW(rw, 1);
    if (!spritebmp) return SDL_FALSE;
    // Classic SDL 1.2 loads files that claim, say, 257 bits per pixel into surfaces of no real
    // format, then crashes converting them; and a height of -2^31 gives an image of no rows.
    if (!PlainFormat(spritebmp->format) || spritebmp->w < 1 || spritebmp->h < 1) {
        SDL_FreeSurface(spritebmp);
        return SDL_FALSE;
    }
    SDL_Surface* sheet = SDL_DisplayFormat(spritebmp);
    SDL_FreeSurface(spritebmp);
    if (!sheet) return SDL_FALSE;

    // The earlier sheet is let go only once the new one is in hand, so a failed load changes
    // nothing; its shadow goes with it. Without memory for a mask record the sheet can still be
    // drawn and scanned.
    Hold(sheet, new (std::nothrow) SheetMasks);
    m_Surface = sheet;
    SDL_FreeSurface(m_Shadow);
    m_Shadow = nullptr;
    m_Shadowed = SDL_FALSE;
    m_BlockWidth = w;
    m_BlockHeight = h;
    m_BlockNum = num;
    m_PixelWidth = sheet->w;
    m_PixelHeight = sheet->h;

    m_PosX = m_PosY = m_PosZ = 0.0f;
    m_VelX = m_VelY = 0.0f;
    m_Frame = m_NbFrame = 0;
    m_NbTotFrame = num;
    m_Delay = m_State = m_Type = 0;
    m_Angle = 0.0f;
    m_Next = m_Prev = nullptr;
    m_ShadowValue = m_AlphaValue = 0;
    m_TileCreated = SDL_TRUE;
    return SDL_TRUE;
}

SDL_bool Vexlet::Create(Vexlet* pTile) {
    if (!pTile || !pTile->m_Surface) return SDL_FALSE;
    // The new reference is taken before the old one goes, so sharing the sheet this sprite
    // already holds (through itself or a sharer) keeps it alive and keeps its origin.
    SDL_Surface* sheet = pTile->m_Surface;
    ++sheet->refcount;
    SheetMasks* masks = pTile->m_Masks;
    if (masks && sheet == pTile->m_Held)
        ++masks->users;  // the same mask for every sprite on the sheet
    else
        masks = new (std::nothrow) SheetMasks;
    if (sheet != m_Held) m_TileCreated = SDL_FALSE;
    Hold(sheet, masks);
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
    SDL_SetColorKey(m_Surface, SDL_SRCCOLORKEY, m_ColorKey);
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
    SDL_SetColorKey(m_Surface, SDL_SRCCOLORKEY, m_ColorKey);
    RekeyMask();
}

// A sheet that had a mask gets one for its new key; if that cannot be built it has none.
void Vexlet::RekeyMask() {
    if (!m_Masks || m_Masks->mask.Empty() || m_Masks->surface != m_Surface) return;
    if (!BuildMask()) m_Masks->mask.Clear();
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
        c, MaskIn(c.a->CurrentMasks()), MaskIn(c.b->CurrentMasks()),
        [](const vexlet_overlap::Masks& m) { return vexlet_overlap::AnyOpaqueInBoth(m); },
        [&](const vexlet_overlap::Pixels& o) {
            return vexlet_overlap::AnyOpaqueInBoth(c.depth, o);
        });
    return hit ? SDL_TRUE : SDL_FALSE;
}

SDL_bool Vexlet::SpriteHitPoint(Vexlet* pSprite, POINT* where) {
    Contact c;
    if (!FindContact(this, pSprite, &c)) return SDL_FALSE;
    vexlet_overlap::Spot spot;
    const bool hit = Ask<bool>(
        c, MaskIn(c.a->CurrentMasks()), MaskIn(c.b->CurrentMasks()),
        [&](const vexlet_overlap::Masks& m) { return vexlet_overlap::FirstOpaqueInBoth(m, &spot); },
        [&](const vexlet_overlap::Pixels& o) {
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
        c, MaskIn(c.a->CurrentMasks()), MaskIn(c.b->CurrentMasks()),
        [](const vexlet_overlap::Masks& m) { return vexlet_overlap::CountOpaqueInBoth(m); },
        [&](const vexlet_overlap::Pixels& o) {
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

    // With a current mask the class paints what it can itself; SDL blits the rest. A destination
    // outside SDL_Rect's 16-bit range would wrap back onto the target: skip it.
    const bool paint = CurrentMasks() != nullptr;
    if (m_Shadowed && m_Shadow) {
        const long long sx = x + m_ShadowOffsetX;
        const long long sy = y + m_ShadowOffsetY;
        if (FitsSint16(sx) && FitsSint16(sy)) {
            SDL_Rect ShadowDestRect = {static_cast<Sint16>(sx), static_cast<Sint16>(sy), w, h};
            if (!paint || !vexlet_painter::Blit(m_Shadow, SpriteSrcRect, lpSDLS, int(sx), int(sy)))
                SDL_BlitSurface(m_Shadow, &SpriteSrcRect, lpSDLS, &ShadowDestRect);
        }
    }
    if (FitsSint16(x) && FitsSint16(y)) {
        SDL_Rect SpriteDestRect = {static_cast<Sint16>(x), static_cast<Sint16>(y), w, h};
        if (!paint || !vexlet_painter::Blit(m_Surface, SpriteSrcRect, lpSDLS, int(x), int(y)))
            SDL_BlitSurface(m_Surface, &SpriteSrcRect, lpSDLS, &SpriteDestRect);
    }
}

SDL_bool Vexlet::InitShadow(int OffX, int OffY, Uint8 Shade, Uint32 Alpha) {
    if (!m_Surface) return SDL_FALSE;
    const SDL_PixelFormat* fmt = m_Surface->format;
    SDL_Surface* shadow =
        SDL_CreateRGBSurface(SDL_HWSURFACE, m_Surface->w, m_Surface->h, fmt->BitsPerPixel,
                             fmt->Rmask, fmt->Gmask, fmt->Bmask, fmt->Amask);
    if (!shadow) return SDL_FALSE;
    // A sharer's m_ColorKey is not the key of a sheet that another sprite keyed.
    const Uint32 key = (m_Surface->flags & SDL_SRCCOLORKEY) ? fmt->colorkey : m_ColorKey;
    const Uint32 grey = ShadowGrey(fmt, Shade, key);

    // The shadow of an 8-bit sheet holds indices into the sheet's palette.
    if (fmt->palette && shadow->format->palette)
        SDL_SetColors(shadow, fmt->palette->colors, 0, fmt->palette->ncolors);

    bool filled = false;
    {
        PixelAccess sheetAccess(m_Surface);
        PixelAccess shadowAccess(shadow);
        filled = sheetAccess.ok() && shadowAccess.ok() && FillShadow(m_Surface, shadow, key, grey);
    }
    if (!filled) {
        SDL_FreeSurface(shadow);
        return SDL_FALSE;
    }

    m_ShadowValue = grey;
    m_ShadowAlpha = Alpha;
    SDL_SetAlpha(shadow, SDL_SRCALPHA, static_cast<Uint8>(Alpha & 0xff));
    m_ShadowOffsetX = OffX;
    m_ShadowOffsetY = OffY;
    SDL_SetColorKey(shadow, SDL_SRCCOLORKEY, key);
    SDL_FreeSurface(m_Shadow);
    m_Shadow = shadow;
    m_Shadowed = SDL_TRUE;
    return SDL_TRUE;
}

void Vexlet::SetShadowOffset(int dx, int dy) {
    m_ShadowOffsetX = dx;
    m_ShadowOffsetY = dy;
}
