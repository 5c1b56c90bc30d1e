// A game's first use of an installed Vexlet: load a sheet, draw it, test two sprites for collision,
// with and without masks, and the same pair through a group.
#include <Vexlet.h>
#include <VexletGroup.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

int main() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Surface* screen = SDL_SetVideoMode(64, 64, 32, SDL_SWSURFACE);
    if (!screen) return 1;

    // A 16 x 8 sheet of two frames: magenta background, a white square in frame 1.
    SDL_Surface* art = SDL_CreateRGBSurface(SDL_SWSURFACE, 16, 8, 24, 0xff0000, 0xff00, 0xff, 0);
    SDL_FillRect(art, nullptr, SDL_MapRGB(art->format, 255, 0, 255));
    SDL_Rect square = {10, 2, 4, 4};
    SDL_FillRect(art, &square, SDL_MapRGB(art->format, 255, 255, 255));
    const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                             "/vexlet-consumer.bmp";
    SDL_SaveBMP(art, path.c_str());
    SDL_FreeSurface(art);

    Vexlet a(path.c_str(), 8, 8, 2);
    Vexlet b(&a);
    std::remove(path.c_str());
    if (!a.m_Surface) return 2;
    a.SetColorKey();
    a.InitShadow(1, 1, 100, 128);
    a.m_Frame = b.m_Frame = 1;
    a.SetPos(20.0f, 20.0f);
    a.Draw(screen, 0, 0);

    const Uint32 white = SDL_MapRGB(screen->format, 255, 255, 255);
    const Uint32 drawn = static_cast<Uint32*>(screen->pixels)[23 * screen->pitch / 4 + 23];
    b.SetPos(23.0f, 23.0f);  // squares overlap by one pixel
    bool hit = a.SpriteHitPixel(&b) == SDL_TRUE;
    a.BuildMask();
    VexletGroup group;
    group.Add(&a);
    group.Add(&b);
    std::vector<std::pair<Vexlet*, Vexlet*>> pairs;
    hit = hit && a.SpriteHitArea(&b) == 1 && group.Hits(pairs, SDL_TRUE) == 1;
    b.SetPos(24.0f, 23.0f);  // rectangles overlap, squares do not
    const bool miss = a.SpriteHit(&b) == SDL_TRUE && a.SpriteHitPixel(&b) == SDL_FALSE &&
                      group.Hits(pairs, SDL_TRUE) == 0;
    SDL_Quit();
    std::printf("drawn %s, hit %s, miss %s\n", drawn == white ? "yes" : "no", hit ? "yes" : "no",
                miss ? "yes" : "no");
    return drawn == white && hit && miss ? 0 : 3;
}
