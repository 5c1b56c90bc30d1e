// Vexlet: a 2D sprite for SDL 1.2. A sprite holds a frame sheet (a grid of equal frames converted
// to the display's format), a float position, animation and steering values and an optional drop
// shadow. It draws its current frame over the shadow, keys out a transparent colour, steers toward
// a target and tests collisions with another sprite by rectangle or pixel by pixel.
//
// Failures are results: operations that can fail return SDL_FALSE; nothing throws or prints.
#ifndef VEXLET_H
#define VEXLET_H

#include <SDL.h>

#include "VexletExport.h"
#include "VexletGroupHook.h"

struct POINT {
    long x;
    long y;
};

struct RECT {
    long left;
    long top;
    long right;
    long bottom;
};

// The base holds only the groups the sprite is in, out of reach of everything but the group.
class VEXLET_API Vexlet : public vexlet_group::Hook {
protected:
    SDL_bool m_TileCreated;  // SDL_TRUE while the sheet this sprite holds is one it loaded

public:
    float m_PosX;  // world position of the frame's top-left corner, in pixels
    float m_PosY;
    float m_PosZ;  // free for the caller; nothing interprets it
    int Dest_X;    // objective of Mvt
    int Dest_Y;
    float m_VelR;  // length of one Mvt step, in pixels
    float m_VelX;
    float m_VelY;
    int m_Frame;          // frame that Draw shows, numbered row by row from 0
    int m_NbFrame;        // frames of one animation cycle; the direction count of Mvt(0)
    int m_NbTotFrame;     // frames in the sheet, as given to Create
    int m_Delay;          // milliseconds per animation step
    int m_State;          // free for the caller
    int m_Type;           // free for the caller
    float m_Angle;        // last direction from F_Direction, in radians, clockwise from the x axis
    SDL_bool m_Shadowed;  // SDL_TRUE once a shadow has been built
    SDL_Surface* m_Surface = nullptr;  // the frame sheet, or null
    SDL_Surface* m_Shadow = nullptr;   // the shadow surface, held by reference (see ShareShadow)
    int m_PixelWidth = 0;              // size of the frame sheet
    int m_PixelHeight = 0;
    int m_BlockWidth = 0;  // size of one frame
    int m_BlockHeight = 0;
    int m_BlockNum = 0;
    int m_ShadowOffsetX;  // where the shadow is drawn, relative to the frame
    int m_ShadowOffsetY;
    Uint32 m_ShadowValue;  // the shadow's grey in the sheet's pixel format
    Uint32 m_ShadowAlpha = 0;
    Uint32 m_AlphaValue;
    Uint32 m_ColorKey;  // the transparent pixel value set through this sprite
    Vexlet* m_Next;     // links of a chain the caller keeps; the class never follows them
    Vexlet* m_Prev;

    // A sprite without a sheet.
    Vexlet();
    // Loads a sheet of num frames of w x h pixels; on failure the sprite has no sheet.
    Vexlet(const char* Filename, int w, int h, int num);
    // Shares pTile's sheet.
    Vexlet(Vexlet* pTile);
    // Lets go of the sheet (it goes with its last user), frees the shadow and leaves its groups.
    virtual ~Vexlet();

    // Share a sheet with Vexlet(Vexlet*) instead: a copy would leave two sprites one shadow.
    Vexlet(const Vexlet&) = delete;
    Vexlet& operator=(const Vexlet&) = delete;

    // Every sprite holds a reference to the sheet it loaded or shared, through the surface's
    // refcount, and lets go of it when it loads or shares another sheet or is destroyed: a sheet
    // lives as long as any sprite uses it, in whatever order sprites go. A surface that a caller
    // assigns to m_Surface stays the caller's: the sprite never frees it.

    // Loads a BMP and converts it to the display's format. SDL_FALSE, and nothing changes, when
    // Filename is null, w or h is below 1, the file cannot be read as an image, the sheet is
    // smaller than one frame or no video mode is set; num is taken as given. Resets the
    // position, m_VelX and m_VelY, the frame and animation values (m_NbTotFrame becomes num),
    // state, type, angle, links, m_ShadowValue and m_AlphaValue, and drops the shadow of the
    // earlier sheet. Keeps the objective, m_VelR, m_ColorKey, the shadow's offset and alpha, and
    // the groups. The new sheet is neither keyed nor masked: key, mask and shadow it again.
    SDL_bool Create(const char* Filename, int w, int h, int num);
    // Shares pTile's sheet and frame size; a shadow cast from another sheet than pTile's is
    // dropped. SDL_FALSE, and nothing changes, when pTile is null or has no sheet.
    SDL_bool Create(Vexlet* pTile);

    int min(int num1, int num2) { return num1 < num2 ? num1 : num2; }
    void SetPos(float pX, float pY) {
        m_PosX = pX;
        m_PosY = pY;
    }
    void SetVel(float vX, float vY) {
        m_VelX = vX;
        m_VelY = vY;
    }
    void SetFrame(int Frame) { m_Frame = Frame; }
    void SetDelay(int Delay) { m_Delay = Delay; }
    void SetState(int State) { m_State = State; }
    void SetType(int Type) { m_Type = Type; }

    // Keys the sheet, for every sprite that shares it, with the colour (R, G, B).
    void SetColorKey(Uint8 R, Uint8 G, Uint8 B);
    // Keys the sheet with the value of its top-left pixel.
    void SetColorKey();

    // Steering. Directions are radians clockwise on screen from the x axis (right 0, down
    // 1.5707963, up -1.5707963); frame k of NbPos is the k-th sector clockwise from straight up.

    // Sets the point that Mvt walks toward.
    void SetObjective(int ObjX, int ObjY);
    // The direction from the position to the objective, also kept in m_Angle: straight up when
    // the sprite is on its objective or its position is not a number.
    float F_Direction();
    // Sets m_Frame to the sector of Dir among NbPos directions; with NbPos below 1, or a Dir too
    // far out to be a sector (or not a number), m_Frame stays as it is.
    void Orientation(float Dir, short NbPos);
    // One step of m_VelR pixels toward the objective, turning to its heading (NbPos 0: the low 16
    // bits of m_NbFrame), while the objective is more than m_VelR away on either axis.
    void Mvt(short NbPos);
    // Whether Sprite (not this sprite) stands exactly on its own objective; SDL_FALSE for null.
    SDL_bool End_Mvt(Vexlet* Sprite);

    // Sets the per-surface alpha of the sheet (low 8 bits of Shade); the shadow keeps its own.
    void SetAlphaValue(Uint32 Shade) {
        if (!m_Surface) return;
        m_AlphaValue = Shade;
        SDL_SetAlpha(m_Surface, SDL_SRCALPHA, static_cast<Uint8>(Shade & 0xff));
    }

    // Collisions. A frame's rectangle runs from its truncated position to one past its last
    // column and row, so two frames side by side, with no column or row between them, touch by
    // rectangle, though no pixel of one lies on the other. No collision call changes either
    // sprite, and whether two sprites collide does not depend on which of them is asked.

    // Whether the frame rectangles overlap or touch; SDL_FALSE for null or this very sprite.
    SDL_bool SpriteHit(Vexlet* pSprite);
    // Whether some pixel of the two frames' overlap is opaque in both, each against its sheet's
    // colour key. SDL_FALSE too, with nothing locked, when a sprite has no sheet, its frame does
    // not lie wholly inside its sheet, or the sheets differ in depth; and when a lock fails.
    SDL_bool SpriteHitPixel(Vexlet* pSprite);
    // As SpriteHitPixel; on a hit, and when where is not null, writes the world coordinates of the
    // first pixel opaque in both frames: the topmost row of the overlap first, then the leftmost.
    // Without a hit, *where is left as it was.
    SDL_bool SpriteHitPoint(Vexlet* pSprite, POINT* where);
    // The number of pixels opaque in both frames: 0 where SpriteHitPixel says no.
    long SpriteHitArea(Vexlet* pSprite);

    // Opacity masks: one bit per pixel of the sheet, shared by every sprite that shares the sheet.
    // While both sheets have a mask that is current (built from this very sheet, as its size,
    // pitch and pixels are now, with its present colour key), the three pixel tests read the
    // masks and lock nothing; otherwise they scan the pixels. Pixels written into the sheet after
    // BuildMask are not seen until BuildMask is called again; SetColorKey rebuilds a mask the
    // sheet has. A mask goes with the last sprite that uses its sheet.

    // Builds the mask of the sheet (a sheet put in m_Surface by hand is then held, as a shared
    // one is). SDL_FALSE, and nothing changes, without a sheet, when a lock fails or when memory
    // runs out.
    SDL_bool BuildMask();
    // Forgets the sheet's mask, for every sprite that shares the sheet.
    void DropMask();

    // Draws frame m_Frame at the position less the world offset of the target's corner (negative
    // offsets count as 0), over the shadow when there is one. Draws nothing without a target, a
    // usable sheet, or a frame that lies wholly inside the sheet.
    //
    // Until BuildMask has been called for the sheet (and after DropMask), both are
    // SDL_BlitSurface calls. After it, the class paints them itself, vectorised, whenever it can
    // paint exactly the bytes of classic SDL 1.2's software blit of the surfaces as they are now:
    // a software target, neither it nor the sheet nor the shadow run-length encoded or locked, of
    // the sheet's format at 15, 16 or 32 bits without alpha channel or palette (three channels
    // of 1 to 8 bits in 2 bytes, of a byte each in 4; on processors without vectors only RGB 565,
    // RGB 555, xRGB and xBGR), rows on whole pixels, and a keyed sheet and shadow; SDL blits the
    // rest. The frame's colours and opacity are the sheet's live pixels against its live key; the
    // shadow's are its own (m_Shadow's key, alpha and pixels, read at each call), never the
    // sheet's mask.
    void Draw(SDL_Surface* lpSDLS, long ScrnWorldX, long ScrnWorldY);
    // Builds the shadow: every non-key pixel of the sheet in the grey (Shade, Shade, Shade),
    // keyed and blended with Alpha & 0xff; sets the offset to (OffX, OffY). The key is the sheet's
    // own when it is keyed (whichever sprite keyed it), m_ColorKey otherwise. A grey that maps to
    // the key's pixel value would vanish: the nearest grey with another value is used instead.
    // On failure the previous shadow and its settings stay and the result is SDL_FALSE.
    SDL_bool InitShadow(int OffX, int OffY, Uint8 Shade, Uint32 Alpha);
    // Moves the drawn shadow without rebuilding it.
    void SetShadowOffset(int dx, int dy);
    // Draws pSprite's shadow instead of one of its own: thousands of sprites on one sheet then
    // hold one shadow surface, not one each. The shadow is held by its surface's refcount, like a
    // shared sheet, so it lives while any sprite draws it, in whatever order they go; taking it
    // costs no pixels and lets go of this sprite's earlier shadow. This sprite takes pSprite's
    // offset, grey and alpha values too; the offset is its own afterwards (SetShadowOffset moves
    // only its own). A later InitShadow, Create from a file, or ShareShadow, on either sprite,
    // gives that sprite another shadow and leaves the other drawing the one it had. SDL_FALSE, and
    // nothing changes, when pSprite is null, has no shadow, or is not on this sprite's sheet.
    SDL_bool ShareShadow(Vexlet* pSprite);

protected:
    // Resets the position, velocities, objective, frame and animation values, state, type, angle,
    // shadow flag and offset, shadow value, key and alpha values, ownership flag and links. The
    // sheet, the shadow surface, the sizes, the shadow's alpha, the mask and the groups stay: a
    // derived class may call it at any time (a respawned sprite keeps its sheet and its groups).
    void Init();

private:
    // The groups' pixel sweeps leave out a sprite whose frame is known clear.
    friend struct vexlet_group::State;
    struct SheetRecord;
    void Hold(SDL_Surface* sheet, SheetRecord* record);
    void HoldShadow(SDL_Surface* shadow, SheetRecord* record);
    void DropShadow();
    const SheetRecord* CurrentMask() const;
    // Whether the sheet's current mask shows no opaque pixel in frame m_Frame (sheet_record.h).
    bool FrameKnownClear() const;
    void RekeyMask();

    SDL_Surface* m_Held = nullptr;         // the sheet whose reference this sprite holds, or null
    SheetRecord* m_Sheet = nullptr;        // m_Held's record, shared with its other holders
    SheetRecord* m_ShadowSheet = nullptr;  // the record of the shadow this sprite cast or shares
};

#endif
