#include "Vexlet.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Float to int by truncation toward zero. Values outside int's range saturate and NaN gives 0, so
// a far-away or broken position stays far away instead of being undefined behaviour.
int TruncToInt(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int>(v);
}

// These decimal values, not pi to full precision, decide the frames of the exact axis directions.
constexpr double kPi = 3.1415926;
constexpr double kHalfPi = 1.5707963;

bool FitsSint16(long long v) { return v >= -32768 && v <= 32767; }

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

Uint32 Read24(const Uint8* p) { return p[0] | (p[1] << 8) | (static_cast<Uint32>(p[2]) << 16); }

void Write24(Uint8* p, Uint32 v) {
    p[0] = static_cast<Uint8>(v);
    p[1] = static_cast<Uint8>(v >> 8);
    p[2] = static_cast<Uint8>(v >> 16);
}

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
    case 8:
        *value = *p;
        return true;
    case 15:  // stored in 16-bit words, as the collision test reads them
    case 16: {
        Uint16 v;
        std::memcpy(&v, p, sizeof v);
        *value = v;
        return true;
    }
    case 24:
        *value = Read24(p);
        return true;
    case 32:
        std::memcpy(value, p, sizeof *value);
        return true;
    default:
        return false;
    }
}

bool FillShadow(const SDL_Surface* sheet, SDL_Surface* shadow, Uint32 key, Uint32 shade) {
    switch (sheet->format->BitsPerPixel) {
    case 8:
        FillSilhouette<Uint8>(sheet, shadow, static_cast<Uint8>(key), static_cast<Uint8>(shade));
        return true;
    case 16:
        FillSilhouette<Uint16>(sheet, shadow, static_cast<Uint16>(key), static_cast<Uint16>(shade));
        return true;
    case 24:
        FillSilhouette24(sheet, shadow, key, shade);
        return true;
    case 32:
        FillSilhouette<Uint32>(sheet, shadow, key, shade);
        return true;
    default:
        return false;
    }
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
    if (m_TileCreated) SDL_FreeSurface(m_Surface);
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
    m_Surface = m_Shadow = nullptr;
    m_PixelWidth = m_PixelHeight = 0;
    m_BlockWidth = m_BlockHeight = m_BlockNum = 0;
    m_ShadowAlpha = 0;
}

SDL_bool Vexlet::Create(const char* Filename, int w, int h, int num) {
    if (!Filename) return SDL_FALSE;
    SDL_Surface* spritebmp = SDL_LoadBMP(Filename);
    if (!spritebmp) return SDL_FALSE;
    SDL_Surface* sheet = SDL_DisplayFormat(spritebmp);
    SDL_FreeSurface(spritebmp);
    if (!sheet) return SDL_FALSE;

    // The earlier sheet goes only once the new one is in hand, so a failed load changes nothing.
    if (m_TileCreated) SDL_FreeSurface(m_Surface);
    m_Surface = sheet;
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
    // Sharing another sheet gives up one this sprite owned; sharing its own sheet (through itself
    // or a sprite that shares it) must neither leak nor free it, so ownership stays as it is.
    if (pTile->m_Surface != m_Surface) {
        if (m_TileCreated) SDL_FreeSurface(m_Surface);
        m_TileCreated = SDL_FALSE;
    }
    m_Surface = pTile->m_Surface;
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
}

void Vexlet::SetColorKey() {
    if (!m_Surface) return;
    Uint32 key;
    {
        // The lock is released before SDL_SetColorKey, which re-encodes a run-length sheet.
        PixelAccess access(m_Surface);
        if (!access.ok() || !ReadTopLeft(m_Surface, &key)) return;
    }
    m_ColorKey = key;
    SDL_SetColorKey(m_Surface, SDL_SRCCOLORKEY, m_ColorKey);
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
    const Sint16 n = static_cast<Sint16>(static_cast<Uint16>(static_cast<Sint32>(v)));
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

void Vexlet::Draw(SDL_Surface* lpSDLS, long ScrnWorldX, long ScrnWorldY) {
    if (!m_Surface || m_BlockWidth <= 0 || m_BlockHeight <= 0) return;
    const Sint16 TilesInWidth = static_cast<Sint16>(m_PixelWidth / m_BlockWidth);
    if (TilesInWidth == 0) return;  // the frame is wider than the sheet: no frame to address

    if (ScrnWorldX < 0) ScrnWorldX = 0;
    if (ScrnWorldY < 0) ScrnWorldY = 0;
    const long long x = static_cast<long long>(TruncToInt(m_PosX)) - ScrnWorldX;
    const long long y = static_cast<long long>(TruncToInt(m_PosY)) - ScrnWorldY;
    const Uint16 w = static_cast<Uint16>(m_BlockWidth);
    const Uint16 h = static_cast<Uint16>(m_BlockHeight);

    // Division in 64 bits and products modulo 2^32 give the low 16 bits that go into the
    // rectangle without any signed overflow.
    const long long frame = m_Frame;
    SDL_Rect SpriteSrcRect;
    SpriteSrcRect.x = static_cast<Sint16>(static_cast<Uint32>(frame % TilesInWidth) *
                                          static_cast<Uint32>(m_BlockWidth));
    SpriteSrcRect.y = static_cast<Sint16>(static_cast<Uint32>(frame / TilesInWidth) *
                                          static_cast<Uint32>(m_BlockHeight));
    SpriteSrcRect.w = w;
    SpriteSrcRect.h = h;

    // A destination outside SDL_Rect's 16-bit range would wrap back onto the target: skip it.
    if (m_Shadowed && m_Shadow) {
        const long long sx = x + m_ShadowOffsetX;
        const long long sy = y + m_ShadowOffsetY;
        if (FitsSint16(sx) && FitsSint16(sy)) {
            SDL_Rect ShadowDestRect = {static_cast<Sint16>(sx), static_cast<Sint16>(sy), w, h};
            SDL_BlitSurface(m_Shadow, &SpriteSrcRect, lpSDLS, &ShadowDestRect);
        }
    }
    if (FitsSint16(x) && FitsSint16(y)) {
        SDL_Rect SpriteDestRect = {static_cast<Sint16>(x), static_cast<Sint16>(y), w, h};
        SDL_BlitSurface(m_Surface, &SpriteSrcRect, lpSDLS, &SpriteDestRect);
    }
}

SDL_bool Vexlet::InitShadow(int OffX, int OffY, Uint8 Shade, Uint32 Alpha) {
    if (!m_Surface) return SDL_FALSE;
    const SDL_PixelFormat* fmt = m_Surface->format;
    SDL_Surface* shadow = SDL_CreateRGBSurface(SDL_HWSURFACE, m_Surface->w, m_Surface->h,
                                               fmt->BitsPerPixel, fmt->Rmask, fmt->Gmask,
                                               fmt->Bmask, fmt->Amask);
    if (!shadow) return SDL_FALSE;
    m_ShadowValue = SDL_MapRGB(m_Surface->format, Shade, Shade, Shade);

    // The shadow of an 8-bit sheet holds indices into the sheet's palette.
    if (fmt->palette && shadow->format->palette)
        SDL_SetColors(shadow, fmt->palette->colors, 0, fmt->palette->ncolors);

    bool filled = false;
    {
        PixelAccess sheetAccess(m_Surface);
        PixelAccess shadowAccess(shadow);
        filled = sheetAccess.ok() && shadowAccess.ok() &&
                 FillShadow(m_Surface, shadow, m_ColorKey, m_ShadowValue);
    }
    if (!filled) {
        SDL_FreeSurface(shadow);
        return SDL_FALSE;
    }

    m_ShadowAlpha = Alpha;
    SDL_SetAlpha(shadow, SDL_SRCALPHA, static_cast<Uint8>(Alpha & 0xff));
    m_ShadowOffsetX = OffX;
    m_ShadowOffsetY = OffY;
    SDL_SetColorKey(shadow, SDL_SRCCOLORKEY, m_ColorKey);
    SDL_FreeSurface(m_Shadow);
    m_Shadow = shadow;
    m_Shadowed = SDL_TRUE;
    return SDL_TRUE;
}

void Vexlet::SetShadowOffset(int dx, int dy) {
    m_ShadowOffsetX = dx;
    m_ShadowOffsetY = dy;
}
